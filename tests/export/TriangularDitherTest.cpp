#include "export/IntegerSamples.h"
#include "export/MersenneTwister.h"
#include "export/TriangularDither.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
TEST (MersenneTwister, GivesTheNumbersOfStdMt19937)
{
    for (std::uint32_t seed : { 5489u, 0x5EED1234u, 0u, 0xffffffffu })
    {
        MersenneTwister twister (seed);
        std::mt19937 reference (seed);
        for (int block = 0; block < 20; ++block)
        {
            const auto* numbers = twister.nextBlock();
            for (int i = 0; i < MersenneTwister::blockSize; ++i)
                ASSERT_EQ (numbers[i], (std::uint32_t) reference()) << "seed " << seed << " block " << block << " " << i;
        }
    }
    // The value the C++ standard fixes for the 10000th number of the default seed.
    MersenneTwister twister (5489u);
    std::uint32_t last = 0;
    for (int i = 0; i < 10000; i += MersenneTwister::blockSize)
        last = twister.nextBlock()[std::min (MersenneTwister::blockSize, 10000 - i) - 1];
    EXPECT_EQ (last, 4123659995u);
}

TEST (TriangularDither, StepSizeClampsTheDepth)
{
    EXPECT_EQ (TriangularDither::lsbFor (16), 1.0 / 32768.0);
    EXPECT_EQ (TriangularDither::lsbFor (24), 1.0 / 8388608.0);
    EXPECT_EQ (TriangularDither::lsbFor (4), 1.0 / 128.0);
    EXPECT_EQ (TriangularDither::lsbFor (40), 1.0 / 2147483648.0);
}

TEST (TriangularDither, SequenceOfTheSeededGeneratorWithinOneStep)
{
    constexpr int n = 20000;
    std::vector<float> samples (n, 0.0f);
    TriangularDither dither (16);
    dither.apply (samples.data(), 1001);
    dither.apply (samples.data() + 1001, n - 1001); // the sequence runs on across calls, at any split

    std::mt19937 reference (1592594996u);
    const double lsb = 1.0 / 32768.0;
    double sum = 0.0, sumSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double u1 = (reference() >> 8) / 16777216.0 - 0.5;
        const double u2 = (reference() >> 8) / 16777216.0 - 0.5;
        ASSERT_EQ (samples[(size_t) i], (float) ((u1 + u2) * lsb)) << i;
        ASSERT_LT (std::abs (samples[(size_t) i]), lsb);
        sum += samples[(size_t) i] / lsb;
        sumSquares += std::pow (samples[(size_t) i] / lsb, 2.0);
    }
    // Triangular on -1 .. 1 step: mean 0, variance 1/6.
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    EXPECT_NEAR (sumSquares / n, 1.0 / 6.0, 0.01);
}

struct RoundCase
{
    float value;
    int bitDepth;
    int expected; // in the output's own integer steps
};

TEST (IntegerSamples, RoundsToTheNearestStepAndClips)
{
    const RoundCase cases[] = {
        { 0.0f, 16, 0 },
        { 1.0f / 32768.0f * 0.49f, 16, 0 },
        { 1.0f / 32768.0f * 0.51f, 16, 1 },
        { -1.0f / 32768.0f * 0.51f, 16, -1 },
        { 0.5f, 24, 4194304 },
        { 1.0f, 24, 8388607 },
        { 1.7f, 24, 8388607 },
        { -1.0f, 24, -8388608 },
        { -3.0f, 8, -128 },
        { 0.999f, 8, 127 },
        { 0.5f / 128.0f, 8, 0 }, // a tie rounds to the even step
        { 1.5f / 128.0f, 8, 2 },
        { 0.5f, 32, 1073741824 },
        { 1.0f, 32, 2147483647 },
        { -1.5f, 32, (int) -2147483648LL },
    };
    for (const auto& c : cases)
    {
        int out = 0;
        toLeftJustifiedIntegers (&c.value, &out, 1, c.bitDepth);
        const int shift = 32 - c.bitDepth;
        EXPECT_EQ (out >> shift, c.expected) << c.value << " at " << c.bitDepth;
        EXPECT_EQ (out & (int) ((1u << shift) - 1u), 0) << "the bits below the output's depth are zero";
    }
}
} // namespace
