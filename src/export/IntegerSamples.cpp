#include "export/IntegerSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Adding and taking away 1.5 × 2^52 leaves a double rounded to the nearest integer (ties to even,
// as lrint does) for magnitudes below 2^51; unlike lrint it vectorises. The build keeps strict
// floating point, so the two steps are not folded away.
constexpr double roundingConstant = 6755399441055744.0;

inline double roundToInteger (double v) noexcept
{
    return (v + roundingConstant) - roundingConstant;
}

// Up to 24 bits the scaling and both limits are exact in single precision.
void roundInSinglePrecision (const float* source, int* destination, int numSamples, int bitDepth) noexcept
{
    const float scale = std::ldexp (1.0f, bitDepth - 1);
    const float lowest = -scale;
    const float highest = scale - 1.0f;
    const int shift = 32 - bitDepth;
    for (int i = 0; i < numSamples; ++i)
    {
        const float v = std::clamp (source[i] * scale, lowest, highest);
        destination[i] = (int) ((std::uint32_t) (int) roundToInteger (v) << shift);
    }
}

void roundInDoublePrecision (const float* source, int* destination, int numSamples, int bitDepth) noexcept
{
    const double scale = std::ldexp (1.0, bitDepth - 1);
    const int shift = 32 - bitDepth;
    for (int i = 0; i < numSamples; ++i)
    {
        const double v = std::clamp ((double) source[i] * scale, -scale, scale - 1.0);
        destination[i] = (int) ((std::uint32_t) (std::int64_t) roundToInteger (v) << shift);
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
