#include "analysis/GainRelease.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST (GainReleaseTest, EveryInstructionSetGivesThePlainGainsBitForBit)
{
    // Drops, recoveries and steady runs, in blocks that start at every phase of the groups and
    // span several of them side by side.
    using Set = TruePeakInterpolator::InstructionSet;
    const double c = std::exp (-1.0 / 3840.0);
    std::mt19937 rng (9);
    std::vector<double> targets;
    for (int run = 0; run < 400; ++run)
    {
        const double level = std::uniform_real_distribution<double> (0.2, 1.0) (rng);
        const int length = 1 + (int) (rng() % 300);
        for (int i = 0; i < length; ++i)
            targets.push_back (run % 3 == 0 ? level : std::min (1.0, level + 0.001 * i));
    }
    auto run = [&] (Set set) {
        GainRelease release (c, set);
        auto values = targets;
        std::mt19937 blocks (4);
        for (size_t start = 0, n = 0; start < values.size(); start += n)
        {
            n = std::min<size_t> (1 + blocks() % 700, values.size() - start);
            release.process (values.data() + start, (int) n);
        }
        return values;
    };
    const auto plain = run (Set::plain);
    for (Set set : { Set::sse2, Set::avx2 })
        if (TruePeakInterpolator::isAvailable (set))
        {
            const auto other = run (set);
            for (size_t i = 0; i < plain.size(); ++i)
                ASSERT_EQ (other[i], plain[i]) << "set " << (int) set << ", frame " << i;
        }
    // And the release did follow: under every target, back up after the drops.
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_LE (plain[i], targets[i]);
}
