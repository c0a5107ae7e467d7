#include "analysis/PeakLimiter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace
{
constexpr int numTaps = TruePeakInterpolator::numTaps;
// The interpolated values of a frame lie about half the filter behind its newest input; the gain
// must hold over every input the interpolation of that frame reads, on both sides.
constexpr int detectorDelay = TruePeakInterpolator::centreDelay;
constexpr int filterReach = numTaps / 2 + 1;
// Gains in [0, 1] as integers: a sum of them is exact in any order, and 2^48 units leave room for
// a look-ahead of 2^15 frames (5 ms at 6.5 MHz).
constexpr double fixedOne = 0x1p48;
// A frame counts as limited while the peaks within its reach call for a reduction: its averaged
// target, before the release, is under 1. The release after a hit only gives the level back, so a
// hit followed by a pause counts around the hit, not through the pause (the applied gain stays
// a little under 1 for a good part of a second). Under 0.01 dB is rounding, not limiting.
constexpr double limitedOverDb = 0.01;
} // namespace

PeakLimiter::PeakLimiter (int numChannels, double sampleRate, double ceilingDb)
{
    if (numChannels <= 0 || numChannels > maxChannels || ! (sampleRate > 0.0))
        return;
    channels = numChannels;
    oversampling = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    ceiling = std::pow (10.0, ceilingDb / 20.0);
    lookAhead = std::clamp ((int) std::lround (lookAheadMs * 0.001 * sampleRate), 1, 1 << 15);
    holdLength = lookAhead + 2 * filterReach;
    latency = detectorDelay + lookAhead - 1 + filterReach;

    if (oversampling > 1)
        interpolators.assign ((size_t) channels, TruePeakInterpolator (oversampling));
    peaks.assign (chunkLength, 0.0);
    samplePeaks.assign (detectorDelay + chunkLength, 0.0);
    windowPeak = SlidingMaximum (holdLength);
    held.assign ((size_t) (lookAhead + chunkLength), 0);
    limitedSum = (long long) (std::pow (10.0, -limitedOverDb / 20.0) * fixedOne * lookAhead);
    gains.assign (chunkLength, 1.0);
    releaseCoefficient = std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));
    delay.assign ((size_t) (channels * (latency + chunkLength)), 0.0f);
    reset();
}

void PeakLimiter::reset() noexcept
{
    if (channels == 0)
        return;
    for (auto& interpolator : interpolators)
        interpolator.reset();
    std::fill (samplePeaks.begin(), samplePeaks.end(), 0.0);
    windowPeak.reset();
    // Before the first frame the gain needed nothing.
    std::fill (held.begin(), held.end(), (long long) fixedOne);
    heldSum = lowestSum = (long long) fixedOne * lookAhead;
    lastWindowPeak = -1.0;
    lastHeld = 0;
    quietPeaks = holdLength; // the zeros before the first frame
    release = GainRelease (releaseCoefficient);
    std::fill (delay.begin(), delay.end(), 0.0f);
    framesIn = framesOut = 0;
    framesToDrop = latency;
    limitedFrames = countedFrames = 0;
}

void PeakLimiter::detectChunk (const float* const* io, int offset, int numFrames) noexcept
{
    // Each frame's true peak over the channels: the interpolated values after its input and the
    // sample at the filter's centre, as the meter counts it (the interpolation never falls on it).
    double* p = peaks.data();
    std::fill (p, p + numFrames, 0.0);
    if (! interpolators.empty())
    {
        for (int ch = 0; ch < channels; ++ch)
            interpolators[(size_t) ch].joinPeaks (io[ch] + offset, numFrames, p);
    }
    else
    {
        // No oversampling at this rate: the samples alone, as late as the filter's centre would be.
        double* late = samplePeaks.data();
        std::fill (late + detectorDelay, late + detectorDelay + numFrames, 0.0);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numFrames; ++i)
                late[detectorDelay + i] = std::max (late[detectorDelay + i], (double) std::abs (io[ch][offset + i]));
        std::copy (late, late + numFrames, p);
        std::memmove (late, late + numFrames, sizeof (double) * detectorDelay);
    }

}

void PeakLimiter::averageChunk (int numFrames, int firstCounted) noexcept
{
    const double scale = 1.0 / (fixedOne * lookAhead);
    long long* h = held.data();
    double* g = gains.data();
    // Locals, so that they stay in registers though the arrays could alias them.
    std::uint64_t lastBits = std::bit_cast<std::uint64_t> (lastWindowPeak);
    long long last = lastHeld, sum = heldSum, lowest = lowestSum, limited = 0;
    const long long limitedUnder = limitedSum;
    const double c = ceiling;
    const int a = lookAhead;
    auto frame = [&] (int i, double peak) {
        // The window's largest peak stays the same for long runs: divide only when it changes. The
        // peaks are magnitudes, never NaN or -0, so comparing their bits is comparing them.
        if (std::bit_cast<std::uint64_t> (peak) != lastBits)
        {
            lastBits = std::bit_cast<std::uint64_t> (peak);
            last = (long long) ((peak > c ? c / peak : 1.0) * fixedOne);
        }
        h[a + i] = last;
        sum += last - h[i];
        g[i] = std::min (1.0, (double) sum * scale);
    };
    // The frames before firstCounted (the delay line's initial silence) are left out of the figures.
    windowPeak.process (peaks.data(), firstCounted, frame);
    windowPeak.process (peaks.data() + firstCounted, numFrames - firstCounted, [&] (int i, double peak) {
        frame (firstCounted + i, peak);
        lowest = std::min (lowest, sum);
        limited += sum < limitedUnder ? 1 : 0;
    });
    lastWindowPeak = std::bit_cast<double> (lastBits);
    lastHeld = last;
    heldSum = sum;
    lowestSum = lowest;
    limitedFrames += limited;
    countedFrames += std::max (0, numFrames - firstCounted);
    std::memmove (h, h + numFrames, sizeof (long long) * (size_t) lookAhead);
}

int PeakLimiter::quietTail (int numFrames) const noexcept
{
    // From the end, four at a time while none of them is over the ceiling (a NaN is not over it,
    // as the window passes it over), then one by one within the four that has one.
    const double* p = peaks.data();
    const double c = ceiling;
    int i = numFrames;
    for (; i >= 4; i -= 4)
        if ((p[i - 1] > c) | (p[i - 2] > c) | (p[i - 3] > c) | (p[i - 4] > c))
            break;
    while (i > 0 && ! (p[i - 1] > c))
        --i;
    return numFrames - i;
}

bool PeakLimiter::passQuietChunk (int numFrames, int firstCounted) noexcept
{
    // When the chunk's peaks and those the hold still sees from before are all at or under the
    // ceiling, and the look-ahead holds no reduction, every frame's averaged target is the same:
    // the window and the average would only say so again, and the release takes one target for
    // all. Common in real material, where the peaks pass the ceiling now and then.
    const long long before = quietPeaks;
    const int tail = quietTail (numFrames);
    quietPeaks = tail == numFrames ? std::min (before + numFrames, (long long) 1 << 40) : tail;
    const long long full = (long long) fixedOne * lookAhead;
    if (tail < numFrames || before < holdLength - 1 || heldSum != full)
        return false;
    // A peak at or under the ceiling asks for what a 0 asks for, in any window: the window takes
    // zeros instead, which it keeps in less time.
    windowPeak.skipZeros (numFrames);
    const double target = std::min (1.0, (double) heldSum * (1.0 / (fixedOne * lookAhead)));
    release.processSteady (target, gains.data(), numFrames);
    // The held gains are all no reduction already; so is every one this chunk would add.
    countedFrames += std::max (0, numFrames - firstCounted);
    return true;
}

void PeakLimiter::delayChunk (float* const* io, int offset, int numFrames) noexcept
{
    const int length = latency + chunkLength;
    const double* g = gains.data();
    for (int ch = 0; ch < channels; ++ch)
    {
        float* line = delay.data() + (size_t) ch * (size_t) length;
        float* x = io[ch] + offset;
        std::memcpy (line + latency, x, sizeof (float) * (size_t) numFrames);
        for (int i = 0; i < numFrames; ++i)
            x[i] = (float) (line[i] * g[i]);
        std::memmove (line, line + numFrames, sizeof (float) * (size_t) latency);
    }
}

void PeakLimiter::limitFrames (float* const* io, int numFrames, int firstCounted) noexcept
{
    for (int start = 0; start < numFrames; start += chunkLength)
    {
        const int n = std::min (chunkLength, numFrames - start);
        detectChunk (io, start, n);
        const int counted = std::clamp (firstCounted - start, 0, n); // not the delay line's initial silence
        if (! passQuietChunk (n, counted)) // which runs the release itself
        {
            averageChunk (n, counted);
            release.process (gains.data(), n);
        }
        delayChunk (io, start, n);
    }
}

int PeakLimiter::dropDelay (float* const* io, int numFrames) noexcept
{
    const int dropped = (int) std::min<long long> (framesToDrop, numFrames);
    framesToDrop -= dropped;
    const int kept = numFrames - dropped;
    if (dropped > 0 && kept > 0)
        for (int ch = 0; ch < channels; ++ch)
            std::memmove (io[ch], io[ch] + dropped, sizeof (float) * (size_t) kept);
    framesOut += kept;
    return kept;
}

void PeakLimiter::process (float* const* io, int numFrames) noexcept
{
    if (channels > 0 && numFrames > 0)
        limitFrames (io, numFrames, 0);
}

int PeakLimiter::processAligned (float* const* io, int numFrames) noexcept
{
    if (channels == 0)
        return std::max (0, numFrames); // nothing it could limit: the audio passes as it is
    if (numFrames <= 0)
        return 0;
    framesIn += numFrames;
    limitFrames (io, numFrames, (int) std::min<long long> (framesToDrop, numFrames));
    return dropDelay (io, numFrames);
}

int PeakLimiter::flush (float* const* io, int maxFrames) noexcept
{
    int written = 0;
    while (channels > 0 && framesOut < framesIn && written < maxFrames)
    {
        // Zeros push the held-back frames out; while the delay still fills (a file shorter than
        // it), the first ones out are its initial silence and are dropped.
        float* at[maxChannels] {};
        for (int ch = 0; ch < channels; ++ch)
            at[ch] = io[ch] + written;
        const int n = (int) std::min<long long> (maxFrames - written, framesToDrop + framesIn - framesOut);
        for (int ch = 0; ch < channels; ++ch)
            std::fill (at[ch], at[ch] + n, 0.0f);
        limitFrames (at, n, (int) std::min<long long> (framesToDrop, n));
        written += dropDelay (at, n);
    }
    return written;
}

PeakLimiterStats PeakLimiter::getStats() const noexcept
{
    PeakLimiterStats stats;
    // The applied gain's lowest is its target's: the gain meets the target whenever it falls.
    const double minimumGain = std::min (1.0, (double) lowestSum / (fixedOne * lookAhead));
    stats.maxGainReductionDb = minimumGain < 1.0 ? -20.0 * std::log10 (minimumGain) : 0.0;
    stats.limitedShare = countedFrames > 0 ? (double) limitedFrames / (double) countedFrames : 0.0;
    return stats;
}
