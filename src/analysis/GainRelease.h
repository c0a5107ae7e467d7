#pragma once

#include <array>

/**
    The limiter's release: a one-pole return towards each frame's target gain, never above it,
    g[n] = min (t[n], (1 - c) t[n] + c g[n-1]). A straight loop would wait on that chain every
    frame; here the frames go in groups of four, counted from the start of the stream, and each
    group's last gain comes from the one before it through the four steps composed into one (the
    minimum of four terms that need no earlier gain and one that needs it), so the chain runs once
    a group and the three gains inside follow off it. The same frame always ends in the same group,
    so the gains do not depend on how the stream is cut into blocks. Allocates nothing.
*/
class GainRelease
{
public:
    /** coefficient: c, the share of the distance left after one frame, in (0, 1). */
    explicit GainRelease (double coefficient) noexcept;

    /** Turns the targets, in place, into the gains to apply. */
    void process (double* values, int numValues) noexcept;

    /** As process() on numValues targets that are all `target`, written to values, in less time. */
    void processSteady (double target, double* values, int numValues) noexcept;

private:
    static constexpr int groupLength = 4;

    struct Coefficients
    {
        double c = 0.0, oneMinusC = 1.0, cPowerGroup = 0.0;
    };

    static double step (Coefficients, double gain, double target) noexcept;
    static double groupEnd (Coefficients, const double* targets, double start) noexcept;
    double stepAlone (double target) noexcept;
    bool restsAt (double target) const noexcept;

    Coefficients k;
    double groupStart = 1.0; // the gain before the current group
    double last = 1.0;       // the latest gain
    std::array<double, groupLength> pending {}; // the current group's targets so far
    int phase = 0;           // how many of them
};
