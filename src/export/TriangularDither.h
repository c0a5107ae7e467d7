#pragma once

#include <cstdint>
#include <random>

/**
    Triangular dither of ±1 least significant bit for one written file: the sum of two uniform
    values from one MT19937 generator, seeded the same for every file so that an export can be
    reproduced bit for bit. One instance per file, used by one thread; nothing allocates.
*/
class TriangularDither
{
public:
    static constexpr std::uint32_t seed = 0x5EED1234;

    /** The step of an output of this many bits; depths below 8 count as 8, above 32 as 32. */
    static double lsbFor (int bitDepth) noexcept;

    explicit TriangularDither (int bitDepth);

    /** Adds (u1 + u2) × lsb to each sample in order, u uniform in -0.5 .. 0.5. */
    void apply (float* samples, int numSamples) noexcept;

    double lsb() const noexcept { return step; }

private:
    std::mt19937 generator { seed };
    double step;
};
