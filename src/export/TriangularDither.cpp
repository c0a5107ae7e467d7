#include "export/TriangularDither.h"

#include <algorithm>
#include <cmath>

double TriangularDither::lsbFor (int bitDepth) noexcept
{
    return std::ldexp (1.0, -(std::clamp (bitDepth, 8, 32) - 1));
}

TriangularDither::TriangularDither (int bitDepth)
    : step (lsbFor (bitDepth))
{
}

void TriangularDither::apply (float* samples, int numSamples) noexcept
{
    constexpr double unit = 1.0 / 16777216.0; // 2^-24: the top 24 bits of a draw scaled to 0 .. 1
    for (int i = 0; i < numSamples; ++i)
    {
        const double u1 = (double) (generator() >> 8) * unit - 0.5;
        const double u2 = (double) (generator() >> 8) * unit - 0.5;
        samples[i] += (float) ((u1 + u2) * step);
    }
}
