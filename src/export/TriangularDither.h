#pragma once

#include "export/MersenneTwister.h"

#include <cstdint>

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

    /** Adds (u1 + u2) × lsb to each sample in order, u = (draw >> 8) × 2^-24 − 0.5, two draws per sample. */
    void apply (float* samples, int numSamples) noexcept;

    double lsb() const noexcept { return step; }

private:
    MersenneTwister generator { seed };
    const std::uint32_t* draws = nullptr;
    int used = MersenneTwister::blockSize; // draws taken from the current block
    double step;
};
