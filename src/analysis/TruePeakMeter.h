#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** Outcome of one true-peak measurement. */
struct TruePeakResult
{
    double linear = 0.0;
    double dbtp = -100.0;
    bool valid = false;
    juce::String message;
};

/**
    Inter-sample peak by polyphase oversampling with the 48-coefficient interpolation filter of
    ITU-R BS.1770-4 Annex 2: 4x below 96 kHz, 2x (phases 0 and 2) below 192 kHz, the sample
    peak itself from 192 kHz on. Only interpolated outputs are compared, not the input samples.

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

    static constexpr int numTaps = 12;
    static constexpr int numPhases = 4;
    /** h[k][p]: tap k (0 multiplies the newest sample) of phase p. */
    static const double coefficients[numTaps][numPhases];

private:
    // Each channel's last 12 inputs live twice in a 24-slot ring, so the 12 taps are always a
    // contiguous run and no shifting is needed.
    struct History
    {
        std::array<double, 2 * numTaps> ring {};
        int newest = 0;
    };

    template <int Factor>
    void processChannel (History&, const float* in, int numFrames) noexcept;
    void processPeakOnly (const float* const* channels, int numFrames) noexcept;

    int channels = 0;
    double sampleRate = 0;
    int oversampling = 1;
    double truePeak = 0;
    std::vector<History> history;
    // Phase-major copies of the coefficients, tap order reversed to match the ring's layout.
    std::array<std::array<double, numTaps>, numPhases> phaseTaps {};
};
