#pragma once

#include "analysis/LimiterStages.h"

#include <vector>

/**
    The limiter's targets: for every step (a group of frames, as the limiter runs it), the gain that
    brings the largest true peak within the hold to the ceiling, averaged over the look-ahead. The
    largest peak is van Herk and Gil-Werman's running maximum with segments of the hold's length
    counted from the start of the stream; the gains are rounded to multiples of 2^-36 so that their
    moving sum is exact, in any order and over any length of stream (the look-ahead is at most 2^15
    steps).

    Also keeps the figures: the lowest average over the frames counted and how many of them called
    for more than 0.01 dB. Buffers are made at construction; nothing else allocates.
*/
class GainTargets
{
public:
    /** The most frames process() takes at once. */
    static constexpr int maxFrames = 1024;

    GainTargets (int holdLength, int lookAhead, double ceiling, limiterstages::InstructionSet);

    void reset() noexcept;

    /** The targets of n frames from their peaks (targets may be peaks: each frame's target is
        written after its peak is read); the frames from firstCounted on count in the figures. */
    void process (const double* peaks, double* targets, int n, int firstCounted) noexcept;

    /** Whether the look-ahead holds no reduction: every gain in it is 1. */
    bool isAtRest() const noexcept { return state.sum == (double) state.lookAhead; }

    /** As process() on n peaks at or under the ceiling while the hold sees only such and
        isAtRest(): the targets are all 1 and the figures do not change. */
    void passQuiet (int n) noexcept;

    /** The lowest target of the frames counted (1 for none). */
    double lowestTarget() const noexcept;
    long long limitedFrames() const noexcept { return (long long) state.limitedFrames; }

private:
    void makeRoom (int n) noexcept;
    void closeSegmentIfFull() noexcept;

    const limiterstages::Kernels* kernels;
    std::vector<double> segment, suffix, held;
    int heldAt = 0;
    limiterstages::TargetState state;
};
