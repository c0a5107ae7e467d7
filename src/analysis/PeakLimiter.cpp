#include "analysis/PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int numTaps = TruePeakInterpolator::numTaps;
// The interpolated values of a frame lie about half the filter behind its newest input; the gain
// must hold over every input the interpolation of that frame reads, on both sides.
constexpr int detectorDelay = TruePeakInterpolator::centreDelay;
constexpr int filterReach = numTaps / 2 + 1;

constexpr int groupFrames = PeakLimiter::groupFrames;

/** In groups. */
int lookAheadFor (double sampleRate)
{
    const double groups = PeakLimiter::lookAheadMs * 0.001 * sampleRate / groupFrames;
    return sampleRate > 0.0 ? std::clamp ((int) std::lround (groups), 1, 1 << 12) : 1;
}

/** In groups. A frame's gain comes from the gains of two groups, each of which must hold over the
    filter's reach around every frame it reaches: a group either side of its own. */
int holdFor (int lookAhead) { return lookAhead + 1 + (2 * filterReach + groupFrames - 1) / groupFrames; }

/** Frame j of a group, j / groupFrames of the way from one gain to the next (as the kernels do it). */
double between (double from, double to, int j) noexcept { return from + (to - from) * ((double) j / groupFrames); }
} // namespace

PeakLimiter::PeakLimiter (int numChannels, double sampleRate, double ceilingDb, TruePeakInterpolator::InstructionSet set)
    : instructionSet (TruePeakInterpolator::isAvailable (set) ? set : TruePeakInterpolator::fastestAvailable()),
      kernels (&limiterstages::kernelsFor (instructionSet)),
      ceiling (std::pow (10.0, ceilingDb / 20.0)),
      lookAhead (lookAheadFor (sampleRate)),
      holdLength (holdFor (lookAhead)),
      targets (holdLength, lookAhead, ceiling, instructionSet)
{
    if (numChannels <= 0 || numChannels > maxChannels || ! (sampleRate > 0.0))
        return;
    channels = numChannels;
    oversampling = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    // A frame's gain reaches the ceiling's needs up to the filter's reach after its input, from
    // the groups two and one before its own, the latter averaged over the look-ahead.
    latency = (lookAhead + 1) * groupFrames + detectorDelay + filterReach;

    if (oversampling > 1)
        interpolators.assign ((size_t) channels, TruePeakInterpolator (oversampling));
    peaks.assign (chunkLength, 0.0);
    samplePeaks.assign (detectorDelay + chunkLength, 0.0);
    groupLine.assign (2 + chunkLength / groupFrames + 1, 1.0);
    releaseCoefficient = std::exp (-groupFrames / (releaseMs * 0.001 * sampleRate));
    delay.assign ((size_t) (2 * channels * latency), 0.0f);
    reset();
}

void PeakLimiter::reset() noexcept
{
    if (channels == 0)
        return;
    for (auto& interpolator : interpolators)
        interpolator.reset();
    std::fill (samplePeaks.begin(), samplePeaks.end(), 0.0);
    groupPeak = 0.0;
    framesDetected = 0;
    std::fill (groupLine.begin(), groupLine.end(), 1.0); // before the first frame, no reduction
    targets.reset();
    quietPeaks = holdLength; // the zeros before the first frame
    restartRelease();
    std::fill (delay.begin(), delay.end(), 0.0f);
    delaySet = 0;
    framesIn = framesOut = 0;
    framesToDrop = latency;
    countedFrames = 0;
}

void PeakLimiter::detectChunk (const float* const* io, int offset, int numFrames) noexcept
{
    // Each frame's true peak over the channels: the interpolated values after its input and the
    // sample at the filter's centre, as the meter counts it (the interpolation never falls on it).
    double* p = peaks.data();
    if (! interpolators.empty())
    {
        interpolators[0].startPeaks (io[0] + offset, numFrames, p);
        for (int ch = 1; ch < channels; ++ch)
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

int PeakLimiter::groupChunk (int numFrames) noexcept
{
    // The chunk's whole groups' largest peaks, after the one begun in an earlier chunk, if any.
    const double* p = peaks.data();
    double* out = groupGains();
    int fill = (int) (framesDetected % groupFrames), i = 0, m = 0;
    double largest = groupPeak;
    if (fill > 0)
    {
        for (; i < numFrames && fill < groupFrames; ++i, ++fill)
            largest = p[i] > largest ? p[i] : largest;
        if (fill == groupFrames)
        {
            out[m++] = largest;
            largest = 0.0;
        }
    }
    const int whole = (numFrames - i) / groupFrames;
    kernels->groupLargest (p + i, out + m, whole);
    m += whole;
    i += whole * groupFrames;
    for (; i < numFrames; ++i)
        largest = p[i] > largest ? p[i] : largest;
    groupPeak = largest;
    framesDetected += numFrames;
    return m;
}

int PeakLimiter::quietTail (int numFrames) const noexcept
{
    // Most chunks are quiet all through or loud at their end. From the end, four at a time while
    // none of them is over the ceiling (a NaN is not over it, as the window passes it over), then
    // one by one within the four that has one; past the first few, the rest is looked at at once.
    const double* p = groupLine.data() + 2;
    const double c = ceiling;
    int i = numFrames;
    for (int first = 0; i >= 4; i -= 4, ++first)
    {
        if (first == 4 && ! (kernels->largest (p, i) > c))
            return numFrames;
        if ((p[i - 1] > c) | (p[i - 2] > c) | (p[i - 3] > c) | (p[i - 4] > c))
            break;
    }
    while (i > 0 && ! (p[i - 1] > c))
        --i;
    return numFrames - i;
}

bool PeakLimiter::passQuietGroups (int numFrames) noexcept
{
    // When the chunk's group peaks and those the hold still sees from before are all at or under the
    // ceiling, and the look-ahead holds no reduction, every frame's averaged target is 1: the
    // window and the average would only say so again, and the release takes one target for all.
    // Common in real material, where the peaks pass the ceiling now and then.
    const long long before = quietPeaks;
    const int tail = quietTail (numFrames);
    quietPeaks = tail == numFrames ? std::min (before + numFrames, (long long) 1 << 40) : tail;
    if (tail < numFrames || before < holdLength - 1 || ! targets.isAtRest())
        return false;
    targets.passQuiet (numFrames);
    release.processSteady (1.0, groupGains(), numFrames);
    return true;
}

void PeakLimiter::gainGroups (int numGroups, int firstCounted) noexcept
{
    if (numGroups > 0 && ! passQuietGroups (numGroups)) // which runs the release itself
    {
        targets.process (groupGains(), groupGains(), numGroups, firstCounted);
        release.process (groupGains(), numGroups);
    }
}

void PeakLimiter::spreadGains (long long firstFrame, int numFrames) noexcept
{
    // Frame j of group g: j / groupFrames of the way from group g - 2's gain to group g - 1's,
    // which the line holds from its start at the chunk's first group. A straight line between two
    // gains never goes under the lower: each frame gets at least what both of them allow.
    const double* line = groupLine.data();
    double* out = peaks.data();
    int j = (int) (firstFrame % groupFrames), i = 0, g = 0;
    if (j > 0)
    {
        for (; j < groupFrames && i < numFrames; ++j, ++i)
            out[i] = between (line[0], line[1], j);
        ++g;
    }
    const int whole = (numFrames - i) / groupFrames;
    kernels->spread (line + g, out + i, whole);
    g += whole;
    for (i += whole * groupFrames, j = 0; i < numFrames; ++i, ++j)
        out[i] = between (line[g], line[g + 1], j);
}

void PeakLimiter::delayChunk (float* const* io, int offset, int numFrames) noexcept
{
    // Only the last latency inputs are kept: the chunk's own inputs serve the rest of its frames.
    float* at[maxChannels] {};
    const float* before[maxChannels] {};
    const size_t kept = (size_t) std::min (numFrames, latency), carried = (size_t) latency - kept;
    for (int ch = 0; ch < channels; ++ch)
    {
        at[ch] = io[ch] + offset;
        before[ch] = delayed (delaySet, ch);
        float* after = delayed (1 - delaySet, ch);
        std::memcpy (after, before[ch] + kept, sizeof (float) * carried);
        std::memcpy (after + carried, at[ch] + numFrames - kept, sizeof (float) * kept);
    }
    kernels->apply (at, before, channels, latency, peaks.data(), numFrames);
    delaySet = 1 - delaySet;
}

void PeakLimiter::limitFrames (float* const* io, int numFrames, long long countedFrom) noexcept
{
    // countedFrom: the first frame of the stream that counts in the figures (not the delay line's
    // initial silence); a group counts from the first frame that takes all its gain.
    for (int start = 0; start < numFrames; start += chunkLength)
    {
        const int n = std::min (chunkLength, numFrames - start);
        const long long first = framesDetected, firstGroup = first / groupFrames;
        detectChunk (io, start, n);
        countedFrames += n - (int) std::clamp<long long> (countedFrom - first, 0, n);
        const int groups = groupChunk (n);
        const long long countedGroup = (countedFrom + groupFrames - 1) / groupFrames - 2;
        gainGroups (groups, (int) std::clamp<long long> (countedGroup - firstGroup, 0, groups));
        spreadGains (first, n);
        groupLine[0] = groupLine[(size_t) groups];
        groupLine[1] = groupLine[(size_t) groups + 1];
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
    limitFrames (io, numFrames, latency);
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
        limitFrames (at, n, latency);
        written += dropDelay (at, n);
    }
    return written;
}

PeakLimiterStats PeakLimiter::getStats() const noexcept
{
    PeakLimiterStats stats;
    // The applied gain's lowest is its target's: the gain meets the target whenever it falls.
    const double minimumGain = targets.lowestTarget();
    stats.maxGainReductionDb = minimumGain < 1.0 ? -20.0 * std::log10 (minimumGain) : 0.0;
    // The targets count groups.
    const double limited = (double) targets.limitedFrames() * groupFrames;
    stats.limitedShare = countedFrames > 0 ? std::min (1.0, limited / (double) countedFrames) : 0.0;
    return stats;
}
