#pragma once

// The loops behind TruePeakInterpolator, one per instruction set, and the chunking they share.
// Internal to the analysis library.

#include "analysis/TruePeakInterpolator.h"

#include <algorithm>
#include <cmath>

namespace truepeak
{
constexpr int numTaps = TruePeakInterpolator::numTaps;
constexpr int numPhases = TruePeakInterpolator::numPhases;
constexpr int historyLength = numTaps - 1;
// Inputs are widened to double in chunks of this many samples, behind the history (8 kB of stack).
constexpr int chunkLength = 1024;

/** Phase-major coefficients: taps[p][k] is tap k (0 multiplies the newest input) of phase p. */
struct PhaseTaps
{
    double taps[numPhases][numTaps];
};

constexpr PhaseTaps makePhaseTaps()
{
    PhaseTaps t {};
    for (int p = 0; p < numPhases; ++p)
        for (int k = 0; k < numTaps; ++k)
            t.taps[p][k] = TruePeakInterpolator::coefficients[k][p];
    return t;
}

inline constexpr PhaseTaps phaseTaps = makePhaseTaps();

/** Largest absolute output of the evaluated phases after input x[0]; x[-k] is the input k before it. */
template <int Factor>
inline double peakAfter (const double* x) noexcept
{
    constexpr int step = numPhases / Factor;
    double v = 0.0;
    for (int p = 0; p < numPhases; p += step)
    {
        double y = 0.0;
        for (int k = 0; k < numTaps; ++k)
            y += phaseTaps.taps[p][k] * x[-k];
        v = std::max (v, std::abs (y));
    }
    return v;
}

/** The input at the filter's centre, as far behind input x[0] as the interpolated values after it. */
constexpr int centreDelay = TruePeakInterpolator::centreDelay;

/** The per-input value of a detector: the largest of what perSample holds already, the evaluated
    phases' largest magnitude v and the magnitude of the input at the centre. */
inline double joinedPeak (double held, double v, double centre) noexcept
{
    return std::max (std::abs (centre), std::max (held, v));
}

/** A kernel: feeds numSamples inputs through the filter whose last historyLength inputs (oldest
    first) are in history, updated on return; returns the largest absolute output and, when
    perSample is not null, stores each input's largest output there, or as mode says joins it
    to what perSample holds (joinedPeak). */
using Kernel = TruePeakInterpolator::Kernel;

using PerSample = TruePeakInterpolator::PerSample;

double plainKernel (int factor, double* history, const float* samples, int numSamples, double* perSample, PerSample mode);
#if defined(__SSE2__) // every x86-64 processor
 #define SONALTO_TRUE_PEAK_X86 1
double sse2Kernel (int factor, double* history, const float* samples, int numSamples, double* perSample, PerSample mode);
double avx2Kernel (int factor, double* history, const float* samples, int numSamples, double* perSample, PerSample mode);
#endif

/**
    Widens the inputs into a buffer behind the history, chunk by chunk, and lets Run::block
    (const double* x, int count, double* perSample) -> double filter each chunk, where x[i] is
    input i and x[i - k] for k up to historyLength lies in front of it.

    Run::block is a template on whether it joins (see Kernel); dispatch picks it here.
*/
template <class Run>
double runInChunks (double* history, const float* samples, int numSamples, double* perSample, PerSample mode)
{
    alignas (32) double buffer[historyLength + chunkLength];
    std::copy (history, history + historyLength, buffer);
    double peak = 0.0;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = std::min (chunkLength, numSamples - start);
        for (int i = 0; i < count; ++i)
            buffer[historyLength + i] = (double) samples[start + i];
        double* out = perSample == nullptr ? nullptr : perSample + start;
        const double chunkPeak = mode == PerSample::join    ? Run::template block<PerSample::join> (buffer + historyLength, count, out)
                                 : mode == PerSample::start ? Run::template block<PerSample::start> (buffer + historyLength, count, out)
                                                            : Run::template block<PerSample::store> (buffer + historyLength, count, out);
        peak = std::max (peak, chunkPeak);
        std::copy (buffer + count, buffer + count + historyLength, buffer);
    }
    std::copy (buffer, buffer + historyLength, history);
    return peak;
}
} // namespace truepeak
