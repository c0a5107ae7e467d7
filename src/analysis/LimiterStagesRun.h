#pragma once

// The limiter's loops, written once over a register type V and compiled per instruction set: each
// set's file includes this inside its instruction-set region, after everything else, and the
// unnamed namespace keeps each file's copy to itself.
//
// V supplies Reg, width, set1, load, loadEach (lane by lane: a wide load cannot take its lanes
// from narrow stores still in flight, and would wait for them to reach the cache), store, add,
// sub, mul, div, min (x < y ? x : y) and max (x > y ? x : y) as the processor's instructions order
// their operands, lane0 and laneAt (a lane, from the register), first and last (a lane in every
// lane), prefixMax, suffixMax and prefixSum within a register, countLess (in a count register of
// the set's own form), reduceMin, countTotal, transpose (width registers of width lanes),
// loadFloats and storeFloats (widening and narrowing). Frames left over from whole registers run
// through the same steps at width 1 (Single), which computes every frame exactly as the wider one
// does.

#include "analysis/LimiterStages.h"

#include <cstring>
#include <type_traits>

namespace limiterstages
{
namespace
{
struct Single
{
    using Reg = double;
    static constexpr int width = 1;

    static Reg set1 (double v) noexcept { return v; }
    static Reg load (const double* p) noexcept { return *p; }
    static Reg loadEach (const double* p) noexcept { return *p; }
    static void store (double* p, Reg v) noexcept { *p = v; }
    static Reg add (Reg a, Reg b) noexcept { return a + b; }
    static Reg sub (Reg a, Reg b) noexcept { return a - b; }
    static Reg mul (Reg a, Reg b) noexcept { return a * b; }
    static Reg div (Reg a, Reg b) noexcept { return a / b; }
    static Reg min (Reg a, Reg b) noexcept { return a < b ? a : b; }
    static Reg max (Reg a, Reg b) noexcept { return a > b ? a : b; }
    static double lane0 (Reg v) noexcept { return v; }
    static double laneAt (Reg v, int) noexcept { return v; }
    static Reg first (Reg v) noexcept { return v; }
    static Reg last (Reg v) noexcept { return v; }
    static Reg prefixMax (Reg v) noexcept { return v; }
    static Reg suffixMax (Reg v) noexcept { return v; }
    static Reg prefixSum (Reg v) noexcept { return v; }
    static Reg countLess (Reg count, Reg v, Reg limit) noexcept { return v < limit ? count + 1.0 : count; }
    static double reduceMin (Reg v) noexcept { return v; }
    static double countTotal (Reg v) noexcept { return v; }
    static void transpose (Reg*) noexcept {}
    static Reg loadFloats (const float* p) noexcept { return (double) *p; }
    static void storeFloats (float* p, Reg v) noexcept { *p = (float) v; }
};

constexpr int groupLength = ReleaseState::groupLength;

template <class V>
double largestKernel (const double* peaks, int n) noexcept
{
    // The running value second: a NaN peak leaves it as it is.
    typename V::Reg m = V::set1 (0.0);
    int i = 0;
    for (; i + V::width <= n; i += V::width)
        m = V::max (V::load (peaks + i), m);
    alignas (32) double lanes[V::width];
    V::store (lanes, m);
    double largest = 0.0;
    for (double v : lanes)
        largest = Single::max (v, largest);
    for (; i < n; ++i)
        largest = Single::max (peaks[i], largest);
    return largest;
}

// ---- The groups ----

template <class V>
void groupLargestKernel (const double* peaks, double* largest, int n) noexcept
{
    // A register's lanes hold one group each: every group's own maximum a register wide (a NaN
    // leaves the running value), then the registers transposed and joined, one group to a lane.
    using Reg = typename V::Reg;
    constexpr int w = V::width;
    static_assert (groupFrames % w == 0);
    int g = 0;
    for (; g + w <= n; g += w)
    {
        Reg r[w];
        for (int q = 0; q < w; ++q)
        {
            const double* p = peaks + (g + q) * groupFrames;
            Reg m = V::set1 (0.0);
            for (int j = 0; j < groupFrames; j += w)
                m = V::max (V::load (p + j), m);
            r[q] = m;
        }
        V::transpose (r);
        Reg m = r[0];
        for (int q = 1; q < w; ++q)
            m = V::max (r[q], m);
        V::store (largest + g, m);
    }
    if constexpr (V::width > 1)
        groupLargestKernel<Single> (peaks + g * groupFrames, largest + g, n - g);
}

template <class V>
void spreadKernel (const double* gains, double* frames, int n) noexcept
{
    alignas (32) static constexpr double fraction[groupFrames] = { 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 };
    static_assert (groupFrames == 8 && groupFrames % V::width == 0);
    for (int g = 0; g < n; ++g)
    {
        const auto from = V::set1 (gains[g]), step = V::set1 (gains[g + 1] - gains[g]);
        for (int j = 0; j < groupFrames; j += V::width)
            V::store (frames + g * groupFrames + j, V::add (from, V::mul (step, V::load (fraction + j))));
    }
}

// ---- The window's largest peak, the gain it calls for and their moving sum ----

/**
    Two passes over the frames, which stay in L1: the window's largest peak and the gain it calls
    for (held, kept for the sum's far end), then the average over the look-ahead. In one pass each
    register's sums waited on its division, and the waiting filled the scheduler; apart, each loop
    runs at its own pace.
*/
template <class V, bool Count>
int targetsRun (TargetState& s, const double* peaks, double* held, double* targets, int n) noexcept
{
    using Reg = typename V::Reg;
    constexpr int w = V::width;
    const int frames = n / w * w;
    const Reg one = V::set1 (1.0), ceiling = V::set1 (s.ceiling), quantiser = V::set1 (gainQuantiser);
    Reg running = V::set1 (s.prefix);
    double* segment = s.segment + s.position;
    const double* older = s.suffix + s.position + 1; // the previous segment's, from one past the same position
    for (int i = 0; i < frames; i += w)
    {
        // Peaks under the ceiling (and NaNs) count as the ceiling: they all call for no reduction,
        // and with the window never under the ceiling the quotient is never over 1.
        const Reg peak = V::max (V::load (peaks + i), ceiling);
        V::store (segment + i, peak);
        const Reg scan = V::prefixMax (peak);
        const Reg window = V::max (V::load (older + i), V::max (scan, running));
        running = V::max (V::last (scan), running); // off the window's path: one max a register
        V::store (held + i, V::add (V::div (ceiling, window), quantiser)); // rounded, held with the offset
    }
    s.prefix = V::lane0 (running);
    s.position += frames;

    const Reg inverse = V::set1 (s.inverseLookAhead), under = V::set1 (s.limitedUnder);
    Reg sum = V::set1 (s.sum), lowest = V::set1 (s.lowestSum), limited = V::set1 (0.0);
    for (int i = 0; i < frames; i += w)
    {
        const Reg change = V::prefixSum (V::sub (V::load (held + i), V::load (held + i - s.lookAhead)));
        const Reg total = V::add (change, sum);
        sum = V::add (V::last (change), sum); // off the targets' path: one sum a register
        V::store (targets + i, V::min (V::mul (total, inverse), one));
        if constexpr (Count)
        {
            lowest = V::min (total, lowest);
            limited = V::countLess (limited, total, under);
        }
    }
    s.sum = V::lane0 (sum);
    if constexpr (Count)
    {
        s.lowestSum = V::reduceMin (lowest);
        s.limitedFrames += V::countTotal (limited);
    }
    return frames;
}

template <class V, bool Count>
void targetsWithin (TargetState& s, const double* peaks, double* held, double* targets, int n) noexcept
{
    const int done = targetsRun<V, Count> (s, peaks, held, targets, n);
    if constexpr (V::width > 1)
        targetsRun<Single, Count> (s, peaks + done, held + done, targets + done, n - done);
}

template <class V>
void targetsKernel (TargetState& s, const double* peaks, double* held, double* targets, int n, bool count) noexcept
{
    // A register's lanes read held gains up to a register back: narrower look-aheads go frame by frame.
    if (s.lookAhead < V::width)
        return count ? targetsWithin<Single, true> (s, peaks, held, targets, n)
                     : targetsWithin<Single, false> (s, peaks, held, targets, n);
    count ? targetsWithin<V, true> (s, peaks, held, targets, n) : targetsWithin<V, false> (s, peaks, held, targets, n);
}

template <class V>
void closeSegment (TargetState& s) noexcept
{
    // Backward over the segment, a register at a time, each register's own suffix maxima joined
    // with the largest of everything after it.
    using Reg = typename V::Reg;
    const double* v = s.segment;
    double* out = s.suffix;
    Reg after = V::set1 (0.0);
    int r = s.length;
    for (; r >= V::width; r -= V::width)
    {
        const Reg scan = V::suffixMax (V::load (v + r - V::width));
        V::store (out + r - V::width, V::max (scan, after));
        after = V::max (V::first (scan), after);
    }
    double largest = V::lane0 (after);
    for (; r > 0; --r)
        out[r - 1] = largest = Single::max (v[r - 1], largest);
}

// ---- The release ----

/** One frame of the group under way, as every wider path computes it lane by lane. */
inline double releaseStep (ReleaseState& r, double target) noexcept
{
    const double a = target * r.oneMinusC;
    if (r.phase == 0)
    {
        r.bound = target;
        r.offset = a;
    }
    else
    {
        r.bound = Single::min (a + r.c * r.bound, target);
        r.offset = a + r.c * r.offset;
    }
    const double gain = Single::min (r.offset + r.cPower[r.phase] * r.start, r.bound);
    if (++r.phase == groupLength)
    {
        r.phase = 0;
        r.start = gain;
    }
    return gain;
}

/**
    Sets groups of width groups each, side by side: the registers' lanes are groups, so the terms
    run down each group as releaseStep's do, the sets interleaved to keep the pipes busy. Then the
    groups' starts follow one from another, and every gain comes off its group's start at once.
*/
template <class V, int Sets>
void releaseGroups (ReleaseState& r, double* values) noexcept
{
    using Reg = typename V::Reg;
    constexpr int w = V::width, groups = Sets * w;
    const Reg c = V::set1 (r.c), oneMinusC = V::set1 (r.oneMinusC);
    Reg bound[Sets][groupLength], offset[Sets][groupLength];
    for (int jb = 0; jb < groupLength; jb += w)
    {
        Reg t[Sets][w];
        for (int set = 0; set < Sets; ++set)
        {
            for (int lane = 0; lane < w; ++lane)
                t[set][lane] = V::load (values + (set * w + lane) * groupLength + jb);
            V::transpose (t[set]);
        }
        for (int q = 0; q < w; ++q)
            for (int set = 0; set < Sets; ++set)
            {
                const int j = jb + q;
                const Reg a = V::mul (t[set][q], oneMinusC);
                if (j == 0)
                {
                    bound[set][0] = t[set][q];
                    offset[set][0] = a;
                }
                else
                {
                    bound[set][j] = V::min (V::add (a, V::mul (c, bound[set][j - 1])), t[set][q]);
                    offset[set][j] = V::add (a, V::mul (c, offset[set][j - 1]));
                }
            }
    }
    // The groups' ends come out of the registers lane by lane: read back from memory, each would
    // wait for the wide store before it to reach the cache.
    alignas (32) double starts[groups];
    double start = r.start;
    for (int set = 0; set < Sets; ++set)
        for (int lane = 0; lane < w; ++lane)
        {
            starts[set * w + lane] = start;
            start = Single::min (V::laneAt (offset[set][groupLength - 1], lane) + r.cPower[groupLength - 1] * start,
                                 V::laneAt (bound[set][groupLength - 1], lane));
        }
    r.start = start;
    for (int set = 0; set < Sets; ++set)
    {
        const Reg s = V::loadEach (starts + set * w); // just stored one by one
        for (int jb = 0; jb < groupLength; jb += w)
        {
            Reg out[w];
            for (int q = 0; q < w; ++q)
                out[q] = V::min (V::add (offset[set][jb + q], V::mul (V::set1 (r.cPower[jb + q]), s)), bound[set][jb + q]);
            V::transpose (out);
            for (int lane = 0; lane < w; ++lane)
                V::store (values + (set * w + lane) * groupLength + jb, out[lane]);
        }
    }
}

template <class V>
void releaseKernel (ReleaseState& r, double* values, int n) noexcept
{
    int i = 0;
    for (; i < n && r.phase != 0; ++i) // a group begun in an earlier call
        values[i] = releaseStep (r, values[i]);
    if constexpr (V::width > 1)
    {
        constexpr int span = V::width * groupLength;
        for (; i + 4 * span <= n; i += 4 * span)
            releaseGroups<V, 4> (r, values + i);
        for (; i + 2 * span <= n; i += 2 * span)
            releaseGroups<V, 2> (r, values + i);
        for (; i + span <= n; i += span)
            releaseGroups<V, 1> (r, values + i);
    }
    for (; i < n; ++i)
        values[i] = releaseStep (r, values[i]);
}

template <class V>
void releaseSteadyKernel (ReleaseState& r, double target, double* values, int n) noexcept
{
    using Reg = typename V::Reg;
    int i = 0;
    for (; i < n && r.phase != 0; ++i)
        values[i] = releaseStep (r, target);
    if (i + groupLength <= n)
    {
        // Every group of these targets has the same terms: work them out once, as releaseStep does.
        alignas (32) double bound[groupLength], offset[groupLength];
        ReleaseState terms = r;
        for (int j = 0; j < groupLength; ++j)
        {
            releaseStep (terms, target);
            bound[j] = terms.bound;
            offset[j] = terms.offset;
        }
        for (; i + groupLength <= n; i += groupLength)
        {
            const Reg s = V::set1 (r.start);
            for (int j = 0; j < groupLength; j += V::width)
                V::store (values + i + j,
                          V::min (V::add (V::load (offset + j), V::mul (V::load (r.cPower + j), s)), V::load (bound + j)));
            const double next = values[i + groupLength - 1];
            if (next == r.start)
            {
                // At rest: every later group is this one again.
                for (int k = i + groupLength; k + groupLength <= n; k += groupLength)
                    std::memcpy (values + k, values + i, sizeof (double) * groupLength);
                i += (n - i) / groupLength * groupLength;
                break;
            }
            r.start = next;
        }
    }
    for (; i < n; ++i)
        values[i] = releaseStep (r, target);
}

// ---- The delay and the gain ----

template <class W, int Channels>
void applyFrames (float* const* x, const float* const* delayed, const double* gains, int j) noexcept
{
    const auto gain = W::load (gains + j);
    for (int ch = 0; ch < Channels; ++ch)
        W::storeFloats (x[ch] + j, W::mul (W::loadFloats (delayed[ch] + j), gain));
}

/** The channels from first, Channels of them at once: each gain is loaded once for all. */
template <class V, int Channels>
void applyChannels (float* const* io, const float* const* before, int latency, const double* gains, int n) noexcept
{
    // In place, from the end down: a frame's input lies latency frames before it, in the block
    // while that is not yet overwritten; the first latency frames take theirs from before.
    constexpr int w = V::width;
    float* x[Channels];
    const float* earlier[Channels];
    for (int ch = 0; ch < Channels; ++ch)
    {
        x[ch] = io[ch];
        earlier[ch] = io[ch] - latency;
    }
    int i = n;
    for (; i - w >= latency; i -= w)
        applyFrames<V, Channels> (x, earlier, gains, i - w);
    for (; i > latency; --i)
        applyFrames<Single, Channels> (x, earlier, gains, i - 1);
    int j = 0;
    for (; j + w <= i; j += w)
        applyFrames<V, Channels> (x, before, gains, j);
    for (; j < i; ++j)
        applyFrames<Single, Channels> (x, before, gains, j);
}

template <class V>
void applyKernel (float* const* io, const float* const* before, int channels, int latency, const double* gains,
                  int n) noexcept
{
    int ch = 0;
    for (; ch + 2 <= channels; ch += 2)
        applyChannels<V, 2> (io + ch, before + ch, latency, gains, n);
    if (ch < channels)
        applyChannels<V, 1> (io + ch, before + ch, latency, gains, n);
}

template <class V>
constexpr Kernels makeKernels() noexcept
{
    return Kernels { &largestKernel<V>, &groupLargestKernel<V>, &spreadKernel<V>, &targetsKernel<V>, &closeSegment<V>, &releaseKernel<V>, &releaseSteadyKernel<V>, &applyKernel<V> };
}
} // namespace
} // namespace limiterstages
