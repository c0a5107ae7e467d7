#include "analysis/PeakLimiter.h"

#include "analysis/Decibels.h"
#include "analysis/TruePeakInterpolator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int numTaps = TruePeakInterpolator::numTaps;
// The interpolated values of a frame lie about half the filter behind its newest input; the gain
// must hold over every input the interpolation of that frame reads, on both sides.
constexpr int detectorDelay = numTaps / 2;
constexpr int filterReach = numTaps / 2 + 1;
// A reduction under this is rounding, not limiting, for the share of time limited.
const double limitedBelow = std::pow (10.0, -0.01 / 20.0);
} // namespace

PeakLimiter::PeakLimiter (int numChannels, double sampleRate, double ceilingDb)
{
    if (numChannels <= 0 || numChannels > maxChannels || ! (sampleRate > 0.0))
        return;
    channels = numChannels;
    oversampling = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    ceiling = std::pow (10.0, ceilingDb / 20.0);
    lookAhead = std::max (1, (int) std::lround (lookAheadMs * 0.001 * sampleRate));
    holdLength = lookAhead + 2 * filterReach;
    latency = detectorDelay + lookAhead - 1 + filterReach;
    releaseCoefficient = std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));

    if (oversampling > 1)
        interpolators.assign ((size_t) channels, TruePeakInterpolator (oversampling));
    chunkPeaks.assign (chunkLength, 0.0);
    channelPeaks.assign (chunkLength, 0.0);
    frameInput.assign ((size_t) channels, 0.0f);
    queueValue.assign ((size_t) holdLength + 1, 1.0);
    queueIndex.assign ((size_t) holdLength + 1, 0);
    averageRing.assign ((size_t) lookAhead, 1.0);
    averageSum = (double) lookAhead;
    delay.assign ((size_t) (channels * (latency + 1)), 0.0f);
    framesToDrop = latency;
}

void PeakLimiter::detectChunk (const float* const* io, int offset, int numFrames) noexcept
{
    // The interpolated peak after each input, the loudest channel's ...
    std::fill (chunkPeaks.begin(), chunkPeaks.begin() + numFrames, 0.0);
    for (int ch = 0; ch < (int) interpolators.size(); ++ch)
    {
        interpolators[(size_t) ch].process (io[ch] + offset, numFrames, channelPeaks.data());
        for (int i = 0; i < numFrames; ++i)
            chunkPeaks[(size_t) i] = std::max (chunkPeaks[(size_t) i], channelPeaks[(size_t) i]);
    }
    // ... and the sample itself, as the meter counts it: the interpolation never falls on it. Those
    // values lie about half the filter behind the input, so the sample peaks join them that late.
    for (int i = 0; i < numFrames; ++i)
    {
        float sample = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sample = std::max (sample, std::abs (io[ch][offset + i]));
        const double late = samplePeaks[(size_t) samplePeakPosition];
        samplePeaks[(size_t) samplePeakPosition] = sample;
        samplePeakPosition = samplePeakPosition + 1 == detectorDelay ? 0 : samplePeakPosition + 1;
        const double peak = std::max (chunkPeaks[(size_t) i], late);
        chunkPeaks[(size_t) i] = peak > ceiling ? ceiling / peak : 1.0;
    }
}

double PeakLimiter::holdMinimum (double value) noexcept
{
    const int capacity = (int) queueValue.size();
    // Drop from the back every entry the new one makes irrelevant, then expire the front.
    while (queueSize > 0)
    {
        const int back = (queueHead + queueSize - 1) % capacity;
        if (queueValue[(size_t) back] < value)
            break;
        --queueSize;
    }
    const int slot = (queueHead + queueSize) % capacity;
    queueValue[(size_t) slot] = value;
    queueIndex[(size_t) slot] = frameIndex;
    ++queueSize;
    if (queueIndex[(size_t) queueHead] <= frameIndex - holdLength)
    {
        queueHead = (queueHead + 1) % capacity;
        --queueSize;
    }
    ++frameIndex;
    return queueValue[(size_t) queueHead];
}

double PeakLimiter::smooth (double held) noexcept
{
    averageSum += held - averageRing[(size_t) averagePosition];
    averageRing[(size_t) averagePosition] = held;
    averagePosition = averagePosition + 1 == lookAhead ? 0 : averagePosition + 1;
    const double target = std::min (1.0, averageSum / (double) lookAhead);
    gain = target <= gain ? target : target - (target - gain) * releaseCoefficient;
    return gain;
}

float PeakLimiter::processFrame (float* const* io, int frame, double neededGain) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        frameInput[(size_t) ch] = io[ch][frame];
    const double g = smooth (holdMinimum (neededGain));

    const int length = latency + 1;
    const int oldest = delayPosition + 1 == length ? 0 : delayPosition + 1;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* line = delay.data() + ch * length;
        line[delayPosition] = frameInput[(size_t) ch];
        io[ch][frame] = (float) (line[oldest] * g);
    }
    delayPosition = oldest;
    return (float) g;
}

void PeakLimiter::limitFrames (float* const* io, int numFrames, int firstCounted) noexcept
{
    for (int start = 0; start < numFrames; start += chunkLength)
    {
        const int n = std::min (chunkLength, numFrames - start);
        detectChunk (io, start, n);
        for (int i = 0; i < n; ++i)
        {
            const double g = processFrame (io, start + i, chunkPeaks[(size_t) i]);
            if (start + i < firstCounted)
                continue; // the delay line's initial silence
            minimumGain = std::min (minimumGain, g);
            limitedFrames += g < limitedBelow ? 1 : 0;
            ++countedFrames;
        }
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
    stats.maxGainReductionDb = minimumGain < 1.0 ? -20.0 * std::log10 (minimumGain) : 0.0;
    stats.limitedShare = countedFrames > 0 ? (double) limitedFrames / (double) countedFrames : 0.0;
    return stats;
}
