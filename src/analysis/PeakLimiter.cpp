#include "analysis/PeakLimiter.h"

#include "analysis/Decibels.h"
#include "analysis/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int numTaps = TruePeakMeter::numTaps;
// The interpolated values of a frame lie about half the filter behind its newest input; the gain
// must hold over every input the interpolation of that frame reads, on both sides.
constexpr int detectorDelay = numTaps / 2;
constexpr int filterReach = numTaps / 2 + 1;
// A reduction under this is rounding, not limiting, for the share of time limited.
const double limitedBelow = std::pow (10.0, -0.01 / 20.0);
} // namespace

PeakLimiter::PeakLimiter (int numChannels, double sampleRate, double ceilingDb)
{
    if (numChannels <= 0 || numChannels > maxChannelsForFlush || ! (sampleRate > 0.0))
        return;
    channels = numChannels;
    oversampling = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    ceiling = std::pow (10.0, ceilingDb / 20.0);
    lookAhead = std::max (1, (int) std::lround (lookAheadMs * 0.001 * sampleRate));
    holdLength = lookAhead + 2 * filterReach;
    latency = detectorDelay + lookAhead - 1 + filterReach;
    releaseCoefficient = std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));

    history.assign ((size_t) (channels * 2 * numTaps), 0.0);
    frameInput.assign ((size_t) channels, 0.0f);
    queueValue.assign ((size_t) holdLength + 1, 1.0);
    queueIndex.assign ((size_t) holdLength + 1, 0);
    averageRing.assign ((size_t) lookAhead, 1.0);
    averageSum = (double) lookAhead;
    delay.assign ((size_t) (channels * (latency + 1)), 0.0f);
    framesToDrop = latency;
    for (int p = 0; p < TruePeakMeter::numPhases; ++p)
        for (int j = 0; j < numTaps; ++j)
            phaseTaps[(size_t) p][(size_t) j] = TruePeakMeter::coefficients[numTaps - 1 - j][p];
}

double PeakLimiter::detectFrameGain() noexcept
{
    newest = newest == numTaps - 1 ? 0 : newest + 1;
    const int step = 4 / std::max (1, oversampling);
    double peak = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        double* ring = history.data() + ch * 2 * numTaps;
        const double x = (double) frameInput[(size_t) ch];
        ring[newest] = x;
        ring[newest + numTaps] = x;
        const double* window = ring + newest + 1; // oldest first
        // The sample itself counts, as the meter counts it: the interpolation never falls on it.
        peak = std::max (peak, std::abs (window[numTaps - 1 - detectorDelay]));
        if (oversampling == 1)
            continue;
        for (int p = 0; p < TruePeakMeter::numPhases; p += step)
        {
            const double* taps = phaseTaps[(size_t) p].data();
            double y = 0.0;
            for (int j = 0; j < numTaps; ++j)
                y += taps[j] * window[j];
            peak = std::max (peak, std::abs (y));
        }
    }
    return peak > ceiling ? ceiling / peak : 1.0;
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

float PeakLimiter::processFrame (float* const* io, int frame) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        frameInput[(size_t) ch] = io[ch][frame];
    const double g = smooth (holdMinimum (detectFrameGain()));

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

void PeakLimiter::process (float* const* io, int numFrames) noexcept
{
    for (int i = 0; i < numFrames; ++i)
    {
        const double g = processFrame (io, i);
        minimumGain = std::min (minimumGain, g);
        limitedFrames += g < limitedBelow ? 1 : 0;
        ++countedFrames;
    }
}

int PeakLimiter::processAligned (float* const* io, int numFrames) noexcept
{
    if (channels == 0)
        return std::max (0, numFrames); // nothing it could limit: the audio passes as it is
    if (numFrames <= 0)
        return 0;
    framesIn += numFrames;
    const int dropped = (int) std::min<long long> (framesToDrop, numFrames);
    for (int i = 0; i < numFrames; ++i)
    {
        const double g = processFrame (io, i);
        if (i < dropped)
            continue; // the delay line's initial silence
        minimumGain = std::min (minimumGain, g);
        limitedFrames += g < limitedBelow ? 1 : 0;
        ++countedFrames;
    }
    framesToDrop -= dropped;
    const int kept = numFrames - dropped;
    if (dropped > 0 && kept > 0)
        for (int ch = 0; ch < channels; ++ch)
            std::memmove (io[ch], io[ch] + dropped, sizeof (float) * (size_t) kept);
    framesOut += kept;
    return kept;
}

int PeakLimiter::flush (float* const* io, int maxFrames) noexcept
{
    int written = 0;
    while (framesOut < framesIn && written < maxFrames)
    {
        // Zeros push the held-back frames out; while the delay still fills (a file shorter than
        // it), the first ones out are its initial silence and are dropped.
        float* frame[maxChannelsForFlush] {};
        const int n = std::min (channels, maxChannelsForFlush);
        for (int ch = 0; ch < n; ++ch)
        {
            frame[ch] = io[ch] + written;
            *frame[ch] = 0.0f;
        }
        const double g = processFrame (frame, 0);
        if (framesToDrop > 0)
        {
            --framesToDrop;
            continue;
        }
        minimumGain = std::min (minimumGain, g);
        limitedFrames += g < limitedBelow ? 1 : 0;
        ++countedFrames;
        ++framesOut;
        ++written;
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
