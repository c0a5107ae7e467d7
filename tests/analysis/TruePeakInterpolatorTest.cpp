/*
 * Checks each instruction-set path of the interpolator against a slow double-precision model that
 * reads the same coefficient table, so the tests pin how the table is applied, not its values.
 * Signals go through in blocks of several sizes, which tests the history carried from one call to
 * the next as well as the arithmetic. The parameterised tests run once per set and skip those
 * unavailable here. A separate plain test covers which set gets chosen when none is named or the
 * named one cannot run.
 */
#include "analysis/Analysis.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Set = TruePeakInterpolator::InstructionSet;

const char* nameOf (Set set)
{
    switch (set)
    {
        case Set::plain: return "plain";
        case Set::sse2: return "sse2";
        case Set::avx2: return "avx2";
    }
    return "?";
}

// The filter written out as the table reads: a 12-sample history shifted by one per input, every
// evaluated phase summed tap by tap. Returns each input's largest absolute output.
std::vector<double> referencePeaks (const std::vector<float>& in, int factor)
{
    // Newest first: after the shift, history[k] is the input k samples back. It starts as silence,
    // the state a new interpolator is expected to be in.
    std::vector<double> history (12, 0.0), peaks;
    for (float x : in)
    {
        history.pop_back();
        history.insert (history.begin(), (double) x);
        double v = 0;
        // The step picks the phases the factor uses: 4 visits phases 0, 1, 2 and 3, while 2 visits
        // only 0 and 2.
        for (int p = 0; p < 4; p += 4 / factor)
        {
            double y = 0;
            for (int k = 0; k < 12; ++k)
                y += TruePeakInterpolator::coefficients[k][p] * history[(size_t) k];
            // The argument order matters: std::max returns its first argument when the comparison
            // is false, so a NaN y leaves v as it was. The NaN test depends on this.
            v = std::max (v, std::abs (y));
        }
        peaks.push_back (v);
    }
    return peaks;
}

std::vector<float> noise (int n, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> s ((size_t) n);
    for (auto& x : s)
        x = dist (rng);
    return s;
}

struct Case
{
    const char* name;
    std::vector<float> samples;
};

std::vector<Case> signals()
{
    const auto pi = juce::MathConstants<double>::pi;
    return { { "noise", noise (5000, 1.0f, 3) },
             { "quiet noise", noise (3001, 1e-4f, 4) },
             { "full-scale square", square (1, 22, 4000, 1.0f)[0] },
             { "quarter-rate sine at 45 degrees", sine (1, 44100, 0.05, 11025.0, 1.0, pi / 4)[0] },
             { "a few samples", { 0.5f, -1.0f, 0.25f } } };
}

// Both values must be above zero, since a zero on either side gives an infinite or NaN result.
double decibelsBetween (double a, double b)
{
    return std::abs (20.0 * std::log10 (a / b));
}

class TruePeakInterpolatorPath : public testing::TestWithParam<Set>
{
protected:
    void SetUp() override
    {
        // Without the skip the constructor would fall back to another set, and the test would no
        // longer exercise the path it is named after.
        if (! TruePeakInterpolator::isAvailable (GetParam()))
            GTEST_SKIP() << nameOf (GetParam()) << " is not available on this build or processor";
    }
};
} // namespace

TEST_P (TruePeakInterpolatorPath, EveryOutputMatchesThePlainFilterAtAnyBlockSize)
{
    for (const int factor : { 4, 2 })
        for (const auto& c : signals())
        {
            const auto expected = referencePeaks (c.samples, factor);
            const double expectedPeak = *std::max_element (expected.begin(), expected.end());
            // Blocks of 1 put a call boundary between all inputs, 1025 goes one past 1024, and
            // 4096 takes the 3001-sample noise in a single call.
            for (const int blockSize : { 1, 3, 8, 13, 1024, 1025, 4096 })
            {
                SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (factor) + "x, blocks of " + juce::String (blockSize));
                // Two instances, because each keeps its own history and one filter fed the same
                // block twice would see a different signal.
                TruePeakInterpolator perSample (factor, GetParam());
                TruePeakInterpolator blockwise (factor, GetParam());
                ASSERT_EQ (perSample.instructionSet(), GetParam());
                // No absolute value is negative, so an output that process leaves unwritten still
                // holds -1 and fails the comparison.
                std::vector<double> peaks (c.samples.size(), -1.0);
                double peak = 0;
                for (size_t start = 0; start < c.samples.size(); start += (size_t) blockSize)
                {
                    // The last block is cut to what remains: 5000 samples in blocks of 1024 end
                    // with one of 904.
                    const int n = (int) std::min (c.samples.size() - start, (size_t) blockSize);
                    perSample.process (c.samples.data() + start, n, peaks.data() + start);
                    peak = std::max (peak, blockwise.process (c.samples.data() + start, n));
                }
                // The tolerance is absolute for outputs up to 1 and relative above that.
                for (size_t i = 0; i < peaks.size(); ++i)
                    ASSERT_NEAR (peaks[i], expected[i], 1e-12 * std::max (1.0, expected[i])) << "input " << i;
                EXPECT_LT (decibelsBetween (peak, expectedPeak), 1e-6);
                // Exact on purpose: the block peak and the per-input peaks come from the same
                // path, so they may not differ even by rounding.
                EXPECT_EQ (peak, *std::max_element (peaks.begin(), peaks.end()));
            }
        }
}

TEST_P (TruePeakInterpolatorPath, JoinedPeaksTakeTheLargestOfTheChannelsAndTheCentreSample)
{
    // Two channels joined one after the other, as the limiter's detector does: each input's
    // value is the larger channel's interpolated peak or sample six inputs back, whatever the blocks.
    const auto left = noise (3000, 1.0f, 5), right = noise (3000, 0.7f, 6);
    const auto leftPeaks = referencePeaks (left, 4), rightPeaks = referencePeaks (right, 4);
    for (const int blockSize : { 1, 7, 8, 1025, 3000 })
    {
        SCOPED_TRACE (blockSize);
        TruePeakInterpolator a (4, GetParam()), b (4, GetParam());
        // joinPeaks keeps the larger of its own value and the one already there, so the buffer has
        // to start at zero and the order of the channels does not matter.
        std::vector<double> joined (left.size(), 0.0);
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min (left.size() - start, (size_t) blockSize);
            a.joinPeaks (left.data() + start, n, joined.data() + start);
            b.joinPeaks (right.data() + start, n, joined.data() + start);
        }
        for (size_t i = 0; i < joined.size(); ++i)
        {
            double expected = std::max (leftPeaks[i], rightPeaks[i]);
            // The first six inputs have no sample six back, so only the interpolated peaks count
            // for them.
            if (i >= 6)
                expected = std::max ({ expected, (double) std::abs (left[i - 6]), (double) std::abs (right[i - 6]) });
            ASSERT_NEAR (joined[i], expected, 1e-12 * std::max (1.0, expected)) << "input " << i;
        }
    }
}

TEST_P (TruePeakInterpolatorPath, AnImpulseReadsOutTheTableAndResetForgetsIt)
{
    // A unit impulse followed by zeros: after input k every phase's output is its tap k.
    std::vector<float> impulse (16, 0.0f);
    impulse[0] = 1.0f;
    TruePeakInterpolator filter (4, GetParam());
    std::vector<double> peaks (impulse.size());
    filter.process (impulse.data(), (int) impulse.size(), peaks.data());
    for (int k = 0; k < 12; ++k)
    {
        double expected = 0;
        for (double h : TruePeakInterpolator::coefficients[k])
            expected = std::max (expected, std::abs (h));
        // Equality can be exact, because one tap is multiplied by 1 and the others by 0.
        EXPECT_EQ (peaks[(size_t) k], expected) << "tap " << k;
    }
    for (size_t i = 12; i < peaks.size(); ++i)
        EXPECT_EQ (peaks[i], 0.0);

    // Five inputs leave the impulse at tap 4, so without the reset the next zeros would read out
    // taps 5 to 11. Eleven zeros are enough to carry any held sample through the last tap.
    filter.process (impulse.data(), 5);
    filter.reset();
    const std::vector<float> zeros (11, 0.0f);
    EXPECT_EQ (filter.process (zeros.data(), (int) zeros.size()), 0.0);
}

TEST_P (TruePeakInterpolatorPath, ANaNInputLeavesTheBlockPeakOfTheOtherOutputs)
{
    // The largest output comes before the NaN, which reaches the 12 outputs after it: the plain
    // filter skips those, and so must every path, without losing what came before.
    auto s = noise (200, 0.3f, 9);
    // Far above the 0.3 noise, so the largest output falls at inputs 50 to 61, well clear of the
    // NaN outputs at 100 to 111. A vector maximum that hands on its NaN operand would lose it.
    s[50] = 0.95f;
    s[100] = std::numeric_limits<float>::quiet_NaN();
    TruePeakInterpolator filter (4, GetParam());
    const double peak = filter.process (s.data(), (int) s.size());
    auto expected = referencePeaks (s, 4);
    EXPECT_EQ (peak, *std::max_element (expected.begin(), expected.end()));
    EXPECT_GT (peak, 0.9);
}

// The last argument names each instance after its set instead of a number. Test names must be
// unique and hold only letters, digits and underscores, which a new entry in nameOf has to
// respect.
INSTANTIATE_TEST_SUITE_P (InstructionSets, TruePeakInterpolatorPath, testing::Values (Set::plain, Set::sse2, Set::avx2),
                          [] (const testing::TestParamInfo<Set>& info) { return std::string (nameOf (info.param)); });

TEST (TruePeakInterpolator, RunsOnTheFastestSetAndFallsBackFromAnUnavailableOne)
{
    EXPECT_TRUE (TruePeakInterpolator::isAvailable (Set::plain));
    const auto fastest = TruePeakInterpolator::fastestAvailable();
    EXPECT_TRUE (TruePeakInterpolator::isAvailable (fastest));
    EXPECT_EQ (TruePeakInterpolator (4).instructionSet(), fastest);
#if defined(__x86_64__)
    EXPECT_TRUE (TruePeakInterpolator::isAvailable (Set::sse2)); // part of x86-64 itself
    EXPECT_NE (fastest, Set::plain);
#endif
    for (const auto set : { Set::plain, Set::sse2, Set::avx2 })
        EXPECT_EQ (TruePeakInterpolator (2, set).instructionSet(), TruePeakInterpolator::isAvailable (set) ? set : fastest);
    std::printf ("true-peak paths run here: plain%s%s; the meters use %s\n",
                 TruePeakInterpolator::isAvailable (Set::sse2) ? ", sse2" : "",
                 TruePeakInterpolator::isAvailable (Set::avx2) ? ", avx2" : "", nameOf (fastest));
}
