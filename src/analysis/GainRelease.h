#pragma once

#include "analysis/LimiterStages.h"

/**
    The limiter's release: a one-pole return towards each frame's target gain, never above it,
    g[n] = min (t[n], (1 - c) t[n] + c g[n-1]). A straight loop would wait on that chain every
    frame. Here the frames go in groups of 16, counted from the start of the stream: frame j of a
    group has the gain min (bound_j, offset_j + c^(j+1) s), s the gain before the group, where bound
    and offset follow from the group's targets alone (the steps composed). So groups run side by
    side in a register's lanes, and only each group's end waits on the one before. The same frame
    always ends in the same group with the same operations, so the gains depend neither on how the
    stream is cut into blocks nor on the instruction set. Allocates nothing.
*/
class GainRelease
{
public:
    /** coefficient: c, the share of the distance left after one frame, in (0, 1). */
    explicit GainRelease (double coefficient,
                          limiterstages::InstructionSet = TruePeakInterpolator::fastestAvailable()) noexcept;

    /** Turns the targets, in place, into the gains to apply. */
    void process (double* values, int numValues) noexcept { kernels->release (state, values, numValues); }

    /** As process() on numValues targets that are all `target`, written to values, in less time. */
    void processSteady (double target, double* values, int numValues) noexcept
    {
        kernels->releaseSteady (state, target, values, numValues);
    }

private:
    const limiterstages::Kernels* kernels;
    limiterstages::ReleaseState state;
};
