#include "analysis/GainRelease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
/** Drives two releases over the same targets: one always through process(), the other through
    processSteady() wherever a run of equal targets comes. */
struct Pair
{
    GainRelease ordinary, steady;
    std::vector<double> fromOrdinary, fromSteady;

    explicit Pair (double c) : ordinary (c), steady (c) {}

    void run (double target, int n)
    {
        std::vector<double> a ((size_t) n, target), b ((size_t) n, 0.0);
        ordinary.process (a.data(), n);
        steady.processSteady (target, b.data(), n);
        fromOrdinary.insert (fromOrdinary.end(), a.begin(), a.end());
        fromSteady.insert (fromSteady.end(), b.begin(), b.end());
    }

    void runVarying (std::mt19937& rng, int n)
    {
        std::uniform_real_distribution<double> target (0.3, 1.0);
        std::vector<double> a ((size_t) n);
        for (auto& v : a)
            v = target (rng);
        auto b = a;
        ordinary.process (a.data(), n);
        steady.process (b.data(), n);
        fromOrdinary.insert (fromOrdinary.end(), a.begin(), a.end());
        fromSteady.insert (fromSteady.end(), b.begin(), b.end());
    }
};
} // namespace

TEST (GainReleaseTest, RunsOfOneTargetGiveTheOrdinaryGainsBitForBit)
{
    // Runs of every length (so starting at every phase of the groups of four), each a drop then
    // the way back, with varying targets between them; then long enough for the release to come
    // to rest (within rounding of no reduction) and runs held there.
    std::mt19937 rng (3);
    for (double c : { std::exp (-1.0 / 3528.0), std::exp (-1.0 / 3840.0), std::exp (-1.0 / 15360.0), 0.5 })
    {
        SCOPED_TRACE (c);
        Pair pair (c);
        std::uniform_int_distribution<int> length (1, 700);
        for (int round = 0; round < 300; ++round)
        {
            if (round % 7 == 3)
                pair.runVarying (rng, length (rng) % 9 + 1);
            pair.run (round % 5 == 0 ? 0.25 : (round % 11 == 0 ? 0.8 : 1.0), length (rng));
        }
        pair.run (1.0, 800000);
        for (int round = 0; round < 20; ++round)
            pair.run (1.0, 1 + round * 37);
        EXPECT_NEAR (pair.fromSteady.back(), 1.0, 1e-12);
        pair.run (0.5, 9); // a drop from rest
        ASSERT_EQ (pair.fromSteady.size(), pair.fromOrdinary.size());
        for (size_t i = 0; i < pair.fromSteady.size(); ++i)
            ASSERT_EQ (pair.fromSteady[i], pair.fromOrdinary[i]) << "frame " << i;
        EXPECT_EQ (pair.fromSteady.back(), 0.5);
    }
}
