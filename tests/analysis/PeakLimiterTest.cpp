#include "analysis/Analysis.h"
#include "analysis/PeakLimiter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace
{
constexpr double fs = 44100.0;
constexpr int largestBlock = 65536;

// The whole signal through processAligned in blocks of the sizes nextBlock() gives, then the flush.
Signal limitAligned (Signal s, double ceilingDb, const std::function<int()>& nextBlock, PeakLimiterStats* stats = nullptr,
                     double rate = fs)
{
    const int channels = (int) s.size();
    const int frames = (int) s[0].size();
    PeakLimiter limiter (channels, rate, ceilingDb);
    Signal out ((size_t) channels);
    std::vector<float*> pointers ((size_t) channels);
    std::vector<std::vector<float>> block ((size_t) channels, std::vector<float> ((size_t) largestBlock));
    for (int start = 0, n = 0; start < frames; start += n)
    {
        n = std::min (nextBlock(), frames - start);
        for (int ch = 0; ch < channels; ++ch)
        {
            std::copy_n (s[(size_t) ch].begin() + start, n, block[(size_t) ch].begin());
            pointers[(size_t) ch] = block[(size_t) ch].data();
        }
        const int kept = limiter.processAligned (pointers.data(), n);
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), block[(size_t) ch].begin(), block[(size_t) ch].begin() + kept);
    }
    for (int n; (n = limiter.flush (pointers.data(), nextBlock())) > 0;)
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), block[(size_t) ch].begin(), block[(size_t) ch].begin() + n);
    if (stats != nullptr)
        *stats = limiter.getStats();
    return out;
}

Signal limitAligned (Signal s, double ceilingDb, int blockSize, PeakLimiterStats* stats = nullptr)
{
    return limitAligned (std::move (s), ceilingDb, [blockSize] { return blockSize; }, stats);
}

struct Reference
{
    Signal out;
    PeakLimiterStats stats;
};

/**
    The limiter as its description reads, one frame at a time with nothing clever: each frame's true
    peak (every evaluated phase of the interpolation filter after its input, and the sample at the
    filter's centre, six inputs back); in groups of 8 frames from the start, the group's largest, the
    gain it needs for the ceiling, the smallest of those over the hold (look-ahead + 3 groups),
    their mean over the look-ahead (5 ms in groups) and the 80 ms one-pole release, a step a group;
    frame j of group g gets j / 8 of the way from group g - 2's gain to group g - 1's. The delay of
    (look-ahead + 1) groups + 6 + 7 frames is dropped so that the output lines up. A frame counts as
    limited while its group's mean needs more than 0.01 dB, from the group whose gain the first
    frame out takes whole. The reference for the block-wise one.
*/
Reference referenceLimit (const Signal& in, double rate, double ceilingDb)
{
    constexpr int group = 8;
    const int channels = (int) in.size(), frames = (int) in[0].size();
    const int factor = rate < 96000.0 ? 4 : (rate < 192000.0 ? 2 : 1);
    const int lookAhead = std::max (1, (int) std::lround (0.005 * rate / group));
    const int hold = lookAhead + 3, latency = (lookAhead + 1) * group + 6 + 7;
    const double ceiling = std::pow (10.0, ceilingDb / 20.0);
    const double releaseCoefficient = std::exp (-group / (0.080 * rate));
    const int total = frames + latency, groups = total / group;
    auto x = [&] (int ch, int n) { return n >= 0 && n < frames ? (double) in[(size_t) ch][(size_t) n] : 0.0; };

    std::vector<double> groupPeak ((size_t) groups + 1, 0.0);
    for (int n = 0; n < groups * group; ++n)
    {
        double peak = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            for (int p = 0; factor > 1 && p < 4; p += 4 / factor)
            {
                double y = 0.0;
                for (int k = 0; k < 12; ++k)
                    y += TruePeakInterpolator::coefficients[k][p] * x (ch, n - k);
                peak = std::max (peak, std::abs (y));
            }
            peak = std::max (peak, std::abs (x (ch, n - 6)));
        }
        groupPeak[(size_t) (n / group)] = std::max (groupPeak[(size_t) (n / group)], peak);
    }
    std::vector<double> need ((size_t) groups), held ((size_t) groups), gain ((size_t) groups);
    double lowest = 1.0, released = 1.0;
    long long limited = 0;
    for (int k = 0; k < groups; ++k)
    {
        const double peak = groupPeak[(size_t) k];
        need[(size_t) k] = peak > ceiling ? ceiling / peak : 1.0;
        held[(size_t) k] = *std::min_element (need.begin() + std::max (0, k - hold + 1), need.begin() + k + 1);
        double sum = 0.0;
        for (int i = k - lookAhead + 1; i <= k; ++i)
            sum += i < 0 ? 1.0 : held[(size_t) i];
        const double target = std::min (1.0, sum / lookAhead);
        gain[(size_t) k] = released = target <= released ? target : target - (target - released) * releaseCoefficient;
        if ((k + 2) * group >= latency)
        {
            lowest = std::min (lowest, target);
            limited += target < std::pow (10.0, -0.01 / 20.0) ? group : 0;
        }
    }

    Reference r { Signal ((size_t) channels, std::vector<float> ((size_t) frames)), {} };
    auto groupGain = [&] (int k) { return k < 0 ? 1.0 : gain[(size_t) k]; };
    for (int n = latency; n < total; ++n)
    {
        const int g = n / group;
        const double from = groupGain (g - 2), to = groupGain (g - 1);
        const double frameGain = from + (to - from) * (n % group) / group;
        for (int ch = 0; ch < channels; ++ch)
            r.out[(size_t) ch][(size_t) (n - latency)] = (float) (x (ch, n - latency) * frameGain);
    }
    r.stats.maxGainReductionDb = -20.0 * std::log10 (lowest);
    r.stats.limitedShare = std::min (1.0, (double) limited / frames);
    return r;
}

double truePeakDb (const Signal& s)
{
    TruePeakMeter meter ((int) s.size(), fs);
    std::vector<const float*> p;
    for (const auto& ch : s)
        p.push_back (ch.data());
    meter.process (p.data(), (int) s[0].size());
    const auto r = meter.finish();
    // The sample peak counts too: the interpolation never falls on the samples themselves.
    double samplePeak = 0;
    for (const auto& ch : s)
        for (float x : ch)
            samplePeak = std::max (samplePeak, (double) std::abs (x));
    return 20.0 * std::log10 (std::max ({ r.linear, samplePeak, 1e-10 }));
}

Signal scaled (Signal s, double gain)
{
    for (auto& ch : s)
        for (auto& x : ch)
            x = (float) (x * gain);
    return s;
}

Signal noiseWithClicks (int channels, int frames, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> dist (0.0f, 0.1f);
    Signal s ((size_t) channels, std::vector<float> ((size_t) frames));
    for (auto& ch : s)
        for (size_t i = 0; i < ch.size(); ++i)
            ch[i] = dist (rng) + (i % 9000 < 3 ? ((i / 9000) % 2 ? -1.4f : 1.4f) : 0.0f);
    return s;
}
} // namespace

TEST (PeakLimiterTest, UnderTheCeilingTheOutputIsTheInputLinedUpForEveryBlockSize)
{
    const auto input = sine (2, fs, 0.5, 997.0, 0.5);
    for (int blockSize : { 1, 7, 64, 4095, 65536 })
    {
        SCOPED_TRACE (blockSize);
        PeakLimiterStats stats;
        const auto out = limitAligned (input, -1.0, blockSize, &stats);
        ASSERT_EQ (out[0].size(), input[0].size());
        EXPECT_EQ (out, input);
        EXPECT_EQ (stats.maxGainReductionDb, 0.0);
        EXPECT_EQ (stats.limitedShare, 0.0);
    }
}

TEST (PeakLimiterTest, TheSameSamplesWhateverTheBlockSize)
{
    const auto input = noiseWithClicks (2, 30000, 7);
    const auto reference = limitAligned (input, -1.0, 65536);
    ASSERT_EQ (reference[0].size(), input[0].size());
    for (int blockSize : { 1, 7, 64, 4095 })
        EXPECT_EQ (limitAligned (input, -1.0, blockSize), reference) << blockSize;
}

TEST (PeakLimiterTest, EveryInstructionSetGivesTheSameBits)
{
    // The vector paths run their lanes frame by frame as the plain one does, at every rate (and so
    // every look-ahead and hold), for mono and stereo, in blocks that cut groups and segments.
    using Set = TruePeakInterpolator::InstructionSet;
    std::mt19937 rng (17);
    for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int channels : { 1, 2, 3 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
            auto input = noiseWithClicks (channels, 20000, (unsigned) rng());
            input[0][5000] = std::numeric_limits<float>::quiet_NaN(); // passed over by the window, as in the plain path
            auto run = [&] (Set set) {
                PeakLimiter limiter (channels, rate, -1.5, set);
                auto s = input;
                std::mt19937 blocks (3);
                for (int start = 0, n = 0; start < 20000; start += n)
                {
                    n = std::min (1 + (int) (blocks() % 2500), 20000 - start);
                    std::vector<float*> at;
                    for (auto& ch : s)
                        at.push_back (ch.data() + start);
                    limiter.process (at.data(), n);
                }
                return std::make_pair (s, limiter.getStats());
            };
            const auto plain = run (Set::plain);
            for (Set set : { Set::sse2, Set::avx2 })
            {
                if (! TruePeakInterpolator::isAvailable (set))
                    continue;
                const auto other = run (set);
                for (int ch = 0; ch < channels; ++ch)
                    for (size_t i = 0; i < plain.first[0].size(); ++i)
                        if (! std::isnan (plain.first[(size_t) ch][i]))
                            ASSERT_EQ (other.first[(size_t) ch][i], plain.first[(size_t) ch][i]) << "set " << (int) set << ", channel " << ch << ", frame " << i;
                EXPECT_EQ (other.second.maxGainReductionDb, plain.second.maxGainReductionDb);
                EXPECT_EQ (other.second.limitedShare, plain.second.limitedShare);
            }
            EXPECT_GT (plain.second.maxGainReductionDb, 1.0);
        }
}

TEST (PeakLimiterTest, EverySampleIsTheStraightforwardLimitersWhateverTheBlocks)
{
    // Noise beds with bursts over the ceiling, at each oversampling rate, cut into random blocks.
    std::mt19937 rng (11);
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
            const int frames = 6000 + (int) (rng() % 20000);
            const double ceilingDb = -6.0 * std::uniform_real_distribution<double> (0.0, 1.0) (rng);
            std::normal_distribution<float> bed (0.0f, std::uniform_real_distribution<float> (0.02f, 0.3f) (rng));
            Signal input ((size_t) channels, std::vector<float> ((size_t) frames));
            for (auto& ch : input)
                for (auto& v : ch)
                    v = bed (rng);
            for (int burst = 0; burst < 8; ++burst)
            {
                const int at = (int) (rng() % (unsigned) frames), length = 1 + (int) (rng() % 3000);
                const float amplitude = std::uniform_real_distribution<float> (0.5f, 2.5f) (rng);
                for (int i = at; i < std::min (frames, at + length); ++i)
                    for (int ch = 0; ch < channels; ++ch)
                        input[(size_t) ch][(size_t) i] += amplitude * (float) std::sin (0.05 * i * (1 + burst + ch));
            }
            const auto expected = referenceLimit (input, rate, ceilingDb);
            ASSERT_GT (expected.stats.maxGainReductionDb, 1.0) << "the case must need limiting";

            std::uniform_int_distribution<int> blockSize (1, 3000);
            PeakLimiterStats stats;
            const auto out = limitAligned (input, ceilingDb, [&] { return blockSize (rng); }, &stats, rate);
            ASSERT_EQ (out.size(), expected.out.size());
            for (size_t ch = 0; ch < out.size(); ++ch)
            {
                ASSERT_EQ (out[ch].size(), expected.out[ch].size());
                for (size_t i = 0; i < out[ch].size(); ++i)
                    ASSERT_NEAR (out[ch][i], expected.out[ch][i], 2.4e-7 * std::abs (expected.out[ch][i])) << "channel " << ch << ", frame " << i;
            }
            EXPECT_NEAR (stats.maxGainReductionDb, expected.stats.maxGainReductionDb, 1e-9);
            EXPECT_NEAR (stats.limitedShare, expected.stats.limitedShare, 2.0 / frames);
        }
}

TEST (PeakLimiterTest, QuietStretchesAndHitsAfterTheReleaseHasComeToRestAreTheStraightforwardLimiters)
{
    // Hits apart by more than the release needs to come back all the way, over a quiet bed: the
    // quiet stretches before, between (the release on its way back, then at rest) and after.
    std::mt19937 rng (5);
    std::normal_distribution<float> bed (0.0f, 0.05f);
    Signal input (2, std::vector<float> ((size_t) (fs * 5)));
    for (auto& ch : input)
        for (auto& v : ch)
            v = bed (rng);
    for (int hit : { 20000, 40000, 215000 })
        for (int i = 0; i < 2000; ++i)
            for (auto& ch : input)
                ch[(size_t) (hit + i)] += 1.8f * (float) std::sin (0.07 * i);
    const auto expected = referenceLimit (input, fs, -1.0);
    for (int blockSize : { 512, 1999 })
    {
        SCOPED_TRACE (blockSize);
        PeakLimiterStats stats;
        const auto out = limitAligned (input, -1.0, blockSize, &stats);
        ASSERT_EQ (out[0].size(), expected.out[0].size());
        for (size_t ch = 0; ch < out.size(); ++ch)
            for (size_t i = 0; i < out[ch].size(); ++i)
                ASSERT_NEAR (out[ch][i], expected.out[ch][i], 2.4e-7 * std::abs (expected.out[ch][i])) << "channel " << ch << ", frame " << i;
        EXPECT_NEAR (stats.maxGainReductionDb, expected.stats.maxGainReductionDb, 1e-9);
        EXPECT_NEAR (stats.limitedShare, expected.stats.limitedShare, 2.0 / (double) input[0].size());
    }
}

TEST (PeakLimiterTest, TruePeaksStayAtTheCeiling)
{
    struct Case
    {
        const char* name;
        Signal signal;
        double ceilingDb;
    };
    const Case cases[] = {
        { "1 kHz sine 3 dB over", scaled (sine (2, fs, 1.0, 1000.0, 1.0), std::pow (10.0, 2.0 / 20.0)), -1.0 },
        { "quarter-rate sine at 45 degrees", sine (1, fs, 0.5, fs / 4.0, 1.2, juce::MathConstants<double>::pi / 4.0), -1.0 },
        { "square wave", square (2, 22, 20000, 1.0f), -2.0 },
        { "noise with clicks", noiseWithClicks (2, 40000, 3), -1.0 },
        { "clicks under a quiet tone, deep ceiling", noiseWithClicks (1, 40000, 9), -6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_GT (truePeakDb (c.signal), c.ceilingDb + 1.0) << "the case must need limiting";
        PeakLimiterStats stats;
        const auto out = limitAligned (c.signal, c.ceilingDb, 4096, &stats);
        EXPECT_LE (truePeakDb (out), c.ceilingDb + 0.05);
        EXPECT_GT (stats.maxGainReductionDb, 0.5);
        EXPECT_GT (stats.limitedShare, 0.0);
    }
}

TEST (PeakLimiterTest, EveryInputsGainIsAtOrUnderWhatTheTruePeaksAroundItNeed)
{
    // The gain on each input must bring every true peak whose interpolation reads it to the
    // ceiling: those of the frames whose filter centre lies within the filter's reach of it.
    // Noise with loud stretches and clicks, at every oversampling rate and the lowest, in random blocks.
    for (double rate : { 8000.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        std::mt19937 rng (3);
        std::normal_distribution<float> bed (0.0f, 0.2f);
        const int frames = 30000;
        std::vector<float> input ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            input[(size_t) i] = bed (rng) * ((i / 700) % 3 == 0 ? 4.0f : 1.0f) + (i % 4001 < 2 ? 1.7f : 0.0f);
        PeakLimiter limiter (1, rate, -1.0);
        auto out = input;
        std::uniform_int_distribution<int> blockSize (1, 900);
        for (int start = 0, n = 0; start < frames; start += n)
        {
            n = std::min (blockSize (rng), frames - start);
            float* at[] = { out.data() + start };
            limiter.process (at, n);
        }
        const int factor = rate < 96000.0 ? 4 : (rate < 192000.0 ? 2 : 1), reach = 7, centre = 6;
        const double ceiling = std::pow (10.0, -1.0 / 20.0);
        auto x = [&] (int n) { return n >= 0 && n < frames ? (double) input[(size_t) n] : 0.0; };
        std::vector<double> need ((size_t) frames + 2 * reach, 1.0);
        for (int n = 0; n < (int) need.size(); ++n)
        {
            double peak = std::abs (x (n - centre));
            for (int p = 0; factor > 1 && p < 4; p += 4 / factor)
            {
                double y = 0.0;
                for (int k = 0; k < 12; ++k)
                    y += TruePeakInterpolator::coefficients[k][p] * x (n - k);
                peak = std::max (peak, std::abs (y));
            }
            need[(size_t) n] = peak > ceiling ? ceiling / peak : 1.0;
        }
        const int latency = limiter.getLatencyFrames();
        int reduced = 0;
        for (int n = latency; n < frames; ++n)
        {
            const int m = n - latency;
            if (std::abs (input[(size_t) m]) < 1.0e-3f)
                continue;
            const double gain = out[(size_t) n] / (double) input[(size_t) m];
            const double allowed = *std::min_element (need.begin() + std::max (0, m + centre - reach), need.begin() + m + centre + reach + 1);
            ASSERT_LE (gain, allowed * (1.0 + 1.0e-6)) << "input " << m;
            reduced += gain < 0.99 ? 1 : 0;
        }
        EXPECT_GT (reduced, frames / 10) << "the case must need limiting";
    }
}

TEST (PeakLimiterTest, ASteadyToneGetsASteadyGain)
{
    const double over = 3.0, ceilingDb = -1.0;
    const auto input = scaled (sine (1, fs, 2.0, 1000.0, 1.0), std::pow (10.0, (ceilingDb + over) / 20.0));
    PeakLimiterStats stats;
    const auto out = limitAligned (input, ceilingDb, 4096, &stats);
    // Gain per 10 ms window once settled (after 100 ms), from the output's peak against the input's.
    const int window = 441;
    double lowest = 1e9, highest = -1e9;
    for (int start = 4410; start + window < (int) out[0].size() - 4410; start += window)
    {
        float inPeak = 0, outPeak = 0;
        for (int i = start; i < start + window; ++i)
        {
            inPeak = std::max (inPeak, std::abs (input[0][(size_t) i]));
            outPeak = std::max (outPeak, std::abs (out[0][(size_t) i]));
        }
        const double gainDb = 20.0 * std::log10 (outPeak / inPeak);
        lowest = std::min (lowest, gainDb);
        highest = std::max (highest, gainDb);
    }
    EXPECT_LE (highest - lowest, 0.1) << "ripple of the gain reduction";
    EXPECT_NEAR (-lowest, over, 0.1);
    EXPECT_NEAR (stats.maxGainReductionDb, over, 0.1);
    EXPECT_GT (stats.limitedShare, 0.95);
}

TEST (PeakLimiterTest, TheGainRecoversBetweenHits)
{
    // A quiet bed with one loud hit a second: between hits the bed comes back unreduced.
    auto input = sine (1, fs, 2.0, 300.0, 0.1);
    for (int hit : { 11025, 55125 })
        for (int i = 0; i < 200; ++i)
            input[0][(size_t) (hit + i)] += (float) (1.5 * std::sin (i * 0.3));
    PeakLimiterStats stats;
    const auto out = limitAligned (input, -1.0, 4096, &stats);
    EXPECT_GT (stats.maxGainReductionDb, 3.0);
    EXPECT_LT (stats.limitedShare, 0.5);
    // Half a second after the first hit the bed is back within 0.01 dB, well before the next hit.
    for (int i = 11025 + 22050; i < 11025 + 22050 + 2000; ++i)
        if (std::abs (input[0][(size_t) i]) > 0.05f)
            EXPECT_NEAR (out[0][(size_t) i] / input[0][(size_t) i], 1.0f, 0.00115f) << i;
}

TEST (PeakLimiterTest, OnlyTheHitsCountAsLimitedNotTheReleaseAfterThem)
{
    // Short hits over a quiet bed, with long pauses between: the limiter holds each hit down and
    // then gives the level back over the pause. The share counts the frames around the hits.
    const int frames = (int) fs * 3, spacing = (int) (0.5 * fs), hitLength = (int) (0.01 * fs);
    auto input = sine (1, fs, 3.0, 300.0, 0.05);
    for (int hit = spacing / 2; hit < frames; hit += spacing)
        for (int i = 0; i < hitLength; ++i)
            input[0][(size_t) (hit + i)] = (float) (1.6 * std::sin (i * 0.2));
    PeakLimiterStats stats;
    const auto out = limitAligned (input, -1.0, 4096, &stats);
    EXPECT_GT (stats.maxGainReductionDb, 4.0);
    // Each hit and the look-ahead and hold on either side of it: 10 ms + about 2 x 5 ms in 500 ms.
    EXPECT_GT (stats.limitedShare, 0.03);
    EXPECT_LT (stats.limitedShare, 0.05);
    EXPECT_NEAR (stats.limitedShare, referenceLimit (input, fs, -1.0).stats.limitedShare, 1e-4);
    // The release is still under way 100 ms after a hit: the old count, by the applied gain, would
    // have held that as limiting too.
    const int after = spacing / 2 + hitLength + (int) (0.1 * fs);
    EXPECT_LT (out[0][(size_t) after] / input[0][(size_t) after], std::pow (10.0, -0.05 / 20.0));
}

TEST (PeakLimiterTest, FilesShorterThanTheDelayKeepTheirLength)
{
    for (int frames : { 1, 10, 300, 600 })
    {
        SCOPED_TRACE (frames);
        auto input = sine (2, fs, frames / fs, 1000.0, 1.3);
        const auto out = limitAligned (input, -1.0, 64);
        ASSERT_EQ (out[0].size(), input[0].size());
        EXPECT_LE (truePeakDb (out), -1.0 + 0.05);
    }
}
