#include "analysis/GainRelease.h"

#include <algorithm>

GainRelease::GainRelease (double coefficient) noexcept
    : k { coefficient, 1.0 - coefficient, coefficient * coefficient * coefficient * coefficient }
{
    static_assert (groupLength == 4, "groupEnd composes four steps");
}

double GainRelease::step (Coefficients k, double gain, double target) noexcept
{
    return std::min (target, target * k.oneMinusC + k.c * gain);
}

double GainRelease::groupEnd (Coefficients k, const double* t, double start) noexcept
{
    const double c = k.c, oneMinusC = k.oneMinusC;
    // Four steps from `start`: min (t3, a3 + c t2, a3 + c a2 + c^2 t1, ..., b + c^4 start), with
    // a = (1 - c) t and b = a3 + c a2 + c^2 a1 + c^3 a0. Only the last term waits on start.
    const double a0 = t[0] * oneMinusC, a1 = t[1] * oneMinusC, a2 = t[2] * oneMinusC, a3 = t[3] * oneMinusC;
    double m = t[0];
    m = std::min (t[1], a1 + c * m);
    m = std::min (t[2], a2 + c * m);
    m = std::min (t[3], a3 + c * m);
    const double b = a3 + c * (a2 + c * (a1 + c * a0));
    return std::min (m, b + k.cPowerGroup * start);
}

double GainRelease::stepAlone (double target) noexcept
{
    pending[(size_t) phase] = target;
    if (++phase < groupLength)
        return last = step (k, last, target);
    phase = 0;
    return last = groupStart = groupEnd (k, pending.data(), groupStart);
}

void GainRelease::process (double* values, int numValues) noexcept
{
    int i = 0;
    for (; i < numValues && phase != 0; ++i) // a group begun in an earlier block
        values[i] = stepAlone (values[i]);
    // Locals, so that the chain stays in registers though the values could alias the members.
    const Coefficients local = k;
    double start = groupStart;
    for (; i + groupLength <= numValues; i += groupLength)
    {
        const double t[groupLength] = { values[i], values[i + 1], values[i + 2], values[i + 3] };
        const double g0 = step (local, start, t[0]);
        const double g1 = step (local, g0, t[1]);
        values[i] = g0;
        values[i + 1] = g1;
        values[i + 2] = step (local, g1, t[2]);
        values[i + 3] = start = groupEnd (local, t, start);
    }
    if (phase == 0)
        groupStart = last = start;
    for (; i < numValues; ++i)
        values[i] = stepAlone (values[i]);
}

bool GainRelease::restsAt (double target) const noexcept
{
    // A group of these targets from the current gain ends where it began: every group after it is
    // the same four gains (rounding may leave the three inside a step apart from it).
    const double t[groupLength] = { target, target, target, target };
    return phase == 0 && last == groupStart && groupEnd (k, t, groupStart) == groupStart;
}

void GainRelease::processSteady (double target, double* values, int numValues) noexcept
{
    int i = 0;
    for (; i < numValues && phase != 0; ++i) // a group begun in an earlier block
        values[i] = stepAlone (target);
    const Coefficients local = k;
    double start = groupStart;
    if (restsAt (target))
    {
        const double g0 = step (local, start, target), g1 = step (local, g0, target), g2 = step (local, g1, target);
        for (; i + groupLength <= numValues; i += groupLength)
        {
            values[i] = g0;
            values[i + 1] = g1;
            values[i + 2] = g2;
            values[i + 3] = start;
        }
    }
    else
    {
        // A group's end is min (m, f (start)), f (x) = b + c^4 x, with m and b the same for every
        // group (computed here as groupEnd computes them). f rounds monotonically, so
        // f (min (x, y)) = min (f (x), f (y)), and the n-th group's end is
        // min (m, f (m), ..., f^(n-1) (m), f^n (start)): two chains of a product and a sum side by
        // side, instead of one with a minimum in it.
        const double a = target * local.oneMinusC;
        double m = target;
        for (int j = 1; j < groupLength; ++j)
            m = std::min (target, a + local.c * m);
        const double b = a + local.c * (a + local.c * (a + local.c * a));
        double fromStart = start, fromM = m, lowestM = m;
        for (; i + groupLength <= numValues; i += groupLength)
        {
            const double g0 = step (local, start, target);
            const double g1 = step (local, g0, target);
            values[i] = g0;
            values[i + 1] = g1;
            values[i + 2] = step (local, g1, target);
            fromStart = b + local.cPowerGroup * fromStart;
            values[i + 3] = start = std::min (lowestM, fromStart);
            fromM = b + local.cPowerGroup * fromM;
            lowestM = std::min (lowestM, fromM);
        }
    }
    if (phase == 0) // not when the block ended inside the group begun before it
        groupStart = last = start;
    for (; i < numValues; ++i)
        values[i] = stepAlone (target);
}
