#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    One pass over a file's samples: sample peak, full-scale and non-finite sample counts, the energy and count
    of active samples (at or above the silence threshold) for the RMS level, and the energy bins
    of the waveform overview. Fields are read directly after the last add().

    Fed from one thread; add() allocates nothing.
*/
class SampleLevelStats
{
public:
    /** totalFrames: the file's length; numBins: 512 for a waveform, 0 for none. */
    SampleLevelStats (juce::int64 totalFrames, int numBins);

    /** thresholdLinear: see silenceThresholdLinear(); 0 makes every sample active. */
    void add (const float* const* channels, int numChannels, int numFrames, double thresholdLinear) noexcept;

    /** Per-bin RMS over all channel samples, normalised so the loudest bin reads 1.0. */
    std::vector<float> waveform() const;

    double peak = 0.0;
    double activeEnergy = 0.0;
    juce::int64 activeCount = 0;
    juce::int64 clippedCount = 0;
    juce::int64 nonFiniteCount = 0; // NaN or infinite samples: no level can be had from them
    juce::int64 position = 0;
    int bins = 0;
    juce::int64 samplesPerBin = 1;
    juce::int64 coveredLength = 0;
    std::vector<double> binEnergy;

private:
    void addLevels (const float* in, int numFrames, double threshold) noexcept;
    void addBinEnergy (const float* const* channels, int numChannels, int numFrames) noexcept;

    int channelsSeen = 1;
};
