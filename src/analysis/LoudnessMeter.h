#pragma once

#include "batch/LevelFloor.h"
#include "batch/MeasurementFailure.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Outcome of one integrated-loudness measurement. */
struct LoudnessResult
{
    double loudness = LevelFloor::silenceDb;
    bool valid = false;
    bool ungated = false; // measured without gating: the audio is shorter than 400 ms
    MeasurementFailure failure = MeasurementFailure::none; // why not valid

    // Figures of the loudness's course, measured whether or not the gates leave a loudness.
    double loudnessRange = 0.0;   // LU after EBU Tech 3342; 0 without a 3 s window above the gates
    double maxMomentary = LevelFloor::silenceDb; // loudest 400 ms window, LUFS; -100 when shorter than 400 ms
    double maxShortTerm = LevelFloor::silenceDb; // loudest 3 s window, LUFS; -100 when shorter than 3 s
};

/**
    Integrated loudness after ITU-R BS.1770: K-weighting (coefficients derived from the
    sample rate), 100 ms sub-blocks, 400 ms gating blocks with 75 % overlap, absolute and
    relative gate. From the same sub-blocks: the maximum momentary (400 ms) and short-term
    (3 s) loudness and the loudness range, all on windows that advance by 100 ms.

    One meter belongs to one analysis and is fed from one thread. process() allocates
    nothing except one double per completed 100 ms sub-block; finish() is called once.
*/
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);

    void process (const float* const* channels, int numFrames) noexcept;
    LoudnessResult finish() const;

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1 = 0, s2 = 0;
    };

    /** The two K-weighting stages for a sample rate: high shelf first, then high pass. */
    static std::pair<Biquad, Biquad> kWeightingFor (double sampleRate) noexcept;

private:
    struct ChannelState
    {
        Biquad shelf, highPass;
        double subBlockSum = 0;
    };

    void processSegment (const float* const* channels, int start, int count) noexcept;
    void filterChannel (int channel, const float* samples, int count) noexcept;
    // Two channels at once in one SSE2 register (x86 only).
    void filterChannelPair (int firstChannel, const float* const* channels, int start, int count) noexcept;
    void addChannelSum (int channel, double sum) noexcept;
    void completeSubBlock();
    double gatedLoudness (double threshold) const noexcept;
    double windowEnergy (size_t first, size_t length) const noexcept;
    void measureCourse (LoudnessResult& result) const;

    int channels = 0;
    double sampleRate = 0;
    int subBlockLength = 0;
    int subBlockFill = 0;
    std::vector<ChannelState> channelState;
    std::vector<double> channelWeights;
    std::vector<double> subBlockEnergies;
    double totalWeightedEnergy = 0;
    juce::int64 totalFrames = 0;
};
