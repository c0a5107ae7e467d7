#pragma once

#include "analysis/TruePeakInterpolator.h"
#include "batch/LevelFloor.h"
#include "batch/MeasurementFailure.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Outcome of one true-peak measurement. */
struct TruePeakResult
{
    double linear = 0.0;
    double dbtp = LevelFloor::silenceDb;
    bool valid = false;
    MeasurementFailure failure = MeasurementFailure::none; // why not valid
};

/**
    Inter-sample peak by polyphase oversampling with the 48-coefficient interpolation filter of
    ITU-R BS.1770-4 Annex 2: 4x below 96 kHz, 2x (phases 0 and 2) below 192 kHz, the sample
    peak itself from 192 kHz on. Only interpolated outputs are compared, not the input samples, so
    the result can read below the sample peak: the file analysis reports the larger of the two.
    Each channel has its own TruePeakInterpolator, on the fastest instruction set available.

    Fed from one thread; process() allocates nothing.
*/
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, double sampleRate);

    void process (const float* const* channels, int numFrames) noexcept;

    /** Flushes 11 zeros through the filter (so the last samples pass every tap) and reports. */
    TruePeakResult finish();

    int getOversampling() const noexcept { return oversampling; }

private:
    void processPeakOnly (const float* const* channels, int numFrames) noexcept;

    int channels = 0;
    double sampleRate = 0;
    int oversampling = 1;
    double truePeak = 0;
    std::vector<TruePeakInterpolator> interpolators; // one per channel when oversampling
};
