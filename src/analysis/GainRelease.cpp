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
