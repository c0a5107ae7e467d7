#include "analysis/GainTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A frame counts as limited while the peaks within its reach call for a reduction: its averaged
// target, before the release, is under 1. The release after a hit only gives the level back, so a
// hit followed by a pause counts around the hit, not through the pause (the applied gain stays
// a little under 1 for a good part of a second). Under 0.01 dB is rounding, not limiting.
constexpr double limitedOverDb = 0.01;
// A gain of 1 as held (see gainQuantiser).
constexpr double heldNoReduction = 1.0 + limiterstages::gainQuantiser;
// The held gains' line holds the look-ahead and room for this many calls before it moves back.
constexpr int heldCalls = 4;
} // namespace

GainTargets::GainTargets (int holdLength, int lookAhead, double ceiling, limiterstages::InstructionSet set)
    : kernels (&limiterstages::kernelsFor (set)),
      segment ((size_t) std::max (1, holdLength), 0.0),
      suffix ((size_t) std::max (1, holdLength) + 1, 0.0),
      held ((size_t) (std::max (1, lookAhead) + heldCalls * maxFrames), 1.0)
{
    state.length = (int) segment.size();
    state.lookAhead = std::max (1, lookAhead);
    state.ceiling = ceiling;
    const double a = state.lookAhead;
    // A look-ahead of ones must average to 1 exactly, however 1 / a rounds.
    state.inverseLookAhead = 1.0 / a;
    while (a * state.inverseLookAhead < 1.0)
        state.inverseLookAhead = std::nextafter (state.inverseLookAhead, 2.0);
    state.limitedUnder = std::pow (10.0, -limitedOverDb / 20.0) * a;
    reset();
}

void GainTargets::reset() noexcept
{
    std::fill (segment.begin(), segment.end(), 0.0);
    std::fill (suffix.begin(), suffix.end(), 0.0);
    state.position = 0;
    state.prefix = 0.0;
    // Before the first frame the gain needed nothing.
    std::fill (held.begin(), held.end(), heldNoReduction);
    heldAt = state.lookAhead;
    state.sum = state.lowestSum = (double) state.lookAhead;
    state.limitedFrames = 0.0;
}

void GainTargets::makeRoom (int n) noexcept
{
    // The state points into the buffers afresh each time, so that a copy of this works on its own.
    state.segment = segment.data();
    state.suffix = suffix.data();
    if (heldAt + n > (int) held.size())
    {
        std::memmove (held.data(), held.data() + heldAt - state.lookAhead, sizeof (double) * (size_t) state.lookAhead);
        heldAt = state.lookAhead;
    }
    heldAt += n;
}

void GainTargets::closeSegmentIfFull() noexcept
{
    if (state.position == state.length)
    {
        kernels->closeSegment (state);
        state.position = 0;
        state.prefix = 0.0;
    }
}

void GainTargets::process (const double* peaks, double* targets, int n, int firstCounted) noexcept
{
    makeRoom (n);
    double* gains = held.data() + heldAt - n;
    const int uncounted = std::clamp (firstCounted, 0, n);
    for (int i = 0; i < n;)
    {
        // Within the current segment, and within the uncounted frames or the counted ones.
        const int end = i < uncounted ? uncounted : n;
        const int run = std::min (end - i, state.length - state.position);
        kernels->targets (state, peaks + i, gains + i, targets + i, run, i >= uncounted);
        i += run;
        closeSegmentIfFull();
    }
}

void GainTargets::passQuiet (int n) noexcept
{
    // A peak at or under the ceiling asks for what a 0 asks for in any window (the window's
    // frames count as the ceiling at least): the window takes zeros, which it keeps in less time.
    // The running value stays (the peaks are never under 0); a whole segment of zeros leaves zeros
    // as the next one's suffix maxima.
    makeRoom (n);
    std::fill_n (held.data() + heldAt - n, n, heldNoReduction);
    for (int i = 0; i < n;)
    {
        const int run = std::min (n - i, state.length - state.position);
        const bool whole = run == state.length;
        if (! whole)
            std::fill_n (segment.data() + state.position, run, 0.0);
        i += run;
        state.position += run;
        if (whole && state.position == state.length)
        {
            std::fill_n (suffix.data(), state.length, 0.0);
            state.position = 0;
            state.prefix = 0.0;
        }
        closeSegmentIfFull();
    }
}

double GainTargets::lowestTarget() const noexcept
{
    return std::min (1.0, state.lowestSum / (double) state.lookAhead);
}
