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
    // In single precision every step is exact but the sum, which rounds once: the same value as
    // the sum taken in double precision and rounded to float.
    constexpr float unit = 1.0f / 16777216.0f; // 2^-24: the top 24 bits of a draw scaled to 0 .. 1
    const auto lsb = (float) step;
    for (int i = 0; i < numSamples;)
    {
        if (used == MersenneTwister::blockSize)
        {
            draws = generator.nextBlock();
            used = 0;
        }
        const int count = std::min ((MersenneTwister::blockSize - used) / 2, numSamples - i);
        const std::uint32_t* d = draws + used;
        float* s = samples + i;
        for (int k = 0; k < count; ++k)
        {
            const float u1 = (float) (int) (d[2 * k] >> 8) * unit - 0.5f;
            const float u2 = (float) (int) (d[2 * k + 1] >> 8) * unit - 0.5f;
            s[k] += (u1 + u2) * lsb;
        }
        used += 2 * count;
        i += count;
    }
}
