#pragma once

// The limiter's loops after the detector, one copy per instruction set (plain C++, SSE2, AVX2),
// chosen at run time as the true-peak filter's are. Internal to the analysis library.
//
// Every copy gives the same bits: the window's maxima are comparisons, the moving sum adds gains
// that are multiples of 2^-36 (exact in a double in any order), and the release computes each
// frame by the same operations whatever the width it runs at. So a chunk may run partly vector,
// partly one frame at a time, and the output does not depend on the blocks or the processor.

#include "analysis/TruePeakInterpolator.h"

namespace limiterstages
{
/** Gains are rounded to multiples of 2^-36 by adding 2^16, and held so: the differences the
    moving sum takes are those of the gains themselves, exactly. */
constexpr double gainQuantiser = 0x1p16;

/** Frames to a value of the limiter's gain computation (see PeakLimiter). */
constexpr int groupFrames = 8;

/** The window's largest peak and the moving sum of the gains it calls for (see GainTargets). */
struct TargetState
{
    // Van Herk / Gil-Werman: the current segment's peaks so far (the ceiling at least, or 0 where
    // only quiet ones passed), the previous one's suffix maxima (suffix[length] = 0), the position within the segment and the segment's largest so far.
    double* segment = nullptr;
    double* suffix = nullptr;
    int length = 1;
    int position = 0;
    double prefix = 0.0;

    int lookAhead = 1;
    double sum = 0.0; // of the last lookAhead held gains: exact

    double ceiling = 1.0;
    double inverseLookAhead = 1.0; // with lookAhead * it >= 1, so that a sum of ones gives 1

    // The figures over counted frames: the lowest sum, and how many sums were under limitedUnder.
    double limitedUnder = 0.0;
    double lowestSum = 0.0;
    double limitedFrames = 0.0;
};

/** The release's constants and where it stands (see GainRelease). */
struct ReleaseState
{
    static constexpr int groupLength = 16;
    double c = 0.0, oneMinusC = 1.0;
    double cPower[groupLength] {}; // c^(j + 1)
    double start = 1.0; // the gain before the current group
    // After frame j of a group its gain is min (bound, offset + c^(j + 1) start): both from the
    // group's targets alone, so that groups run side by side and only their ends wait on start.
    double bound = 1.0, offset = 0.0;
    int phase = 0; // how many of the group's frames are done
};

struct Kernels
{
    /** The largest of n peaks, NaNs passed over (0 for none). */
    double (*largest) (const double* peaks, int n) noexcept;
    /** The largest of each of n groups of groupFrames peaks, NaNs passed over (0 for none). */
    void (*groupLargest) (const double* peaks, double* largest, int n) noexcept;
    /** For each of n groups, frame j of it j / groupFrames of the way from gains[g] to gains[g + 1]. */
    void (*spread) (const double* gains, double* frames, int n) noexcept;
    /** For n peaks within the current segment: the gains they call for through the window, into
        held (the lookAhead before them already there), and their averages over the look-ahead, into
        targets; with count, the frames go into the figures. */
    void (*targets) (TargetState&, const double* peaks, double* held, double* targets, int n, bool count) noexcept;
    /** The suffix maxima of the full segment, for the next one. */
    void (*closeSegment) (TargetState&) noexcept;
    /** The targets, in place, into the gains to apply. */
    void (*release) (ReleaseState&, double* values, int n) noexcept;
    /** As release on n targets all equal to target. */
    void (*releaseSteady) (ReleaseState&, double target, double* values, int n) noexcept;
    /** For each channel, in place: each of the n frames becomes the input latency frames before it
        times its gain; the first latency of them take their inputs from before (the last latency
        inputs before the block). */
    void (*apply) (float* const* io, const float* const* before, int channels, int latency, const double* gains,
                   int n) noexcept;
};

using InstructionSet = TruePeakInterpolator::InstructionSet;

/** The kernels of the set, or of the fastest available when it is not. */
const Kernels& kernelsFor (InstructionSet) noexcept;

extern const Kernels plainKernels;
#if defined(__SSE2__)
extern const Kernels sse2Kernels;
extern const Kernels avx2Kernels;
#endif
} // namespace limiterstages
