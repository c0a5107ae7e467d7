#include "export/IntegerSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Up to 24 bits every step and both limits are exact in single precision.
void roundInSinglePrecision (const float* source, int* destination, int numSamples, int bitDepth) noexcept
{
    const float scale = std::ldexp (1.0f, bitDepth - 1);
    const float lowest = -scale;
    const float highest = scale - 1.0f;
    const int shift = 32 - bitDepth;
    for (int i = 0; i < numSamples; ++i)
    {
        const float v = std::clamp (source[i] * scale, lowest, highest);
        destination[i] = (int) ((std::uint32_t) std::lrint (v) << shift);
    }
}

void roundInDoublePrecision (const float* source, int* destination, int numSamples, int bitDepth) noexcept
{
    const double scale = std::ldexp (1.0, bitDepth - 1);
    const int shift = 32 - bitDepth;
    for (int i = 0; i < numSamples; ++i)
    {
        const double v = std::clamp ((double) source[i] * scale, -scale, scale - 1.0);
        destination[i] = (int) ((std::uint32_t) std::llrint (v) << shift);
    }
}
} // namespace

void toLeftJustifiedIntegers (const float* source, int* destination, int numSamples, int bitDepth) noexcept
{
    const int bits = std::clamp (bitDepth, 8, 32);
    if (bits <= 24)
        roundInSinglePrecision (source, destination, numSamples, bits);
    else
        roundInDoublePrecision (source, destination, numSamples, bits);
}
