#include "analysis/Analysis.h"
#include "analysis/PeakLimiter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double fs = 44100.0;

// The whole signal through processAligned in blocks of the given size, then the flush.
Signal limitAligned (Signal s, double ceilingDb, int blockSize, PeakLimiterStats* stats = nullptr)
{
    const int channels = (int) s.size();
    const int frames = (int) s[0].size();
    PeakLimiter limiter (channels, fs, ceilingDb);
    Signal out ((size_t) channels);
    std::vector<float*> pointers ((size_t) channels);
    std::vector<std::vector<float>> block ((size_t) channels, std::vector<float> ((size_t) blockSize));
    for (int start = 0; start < frames; start += blockSize)
    {
        const int n = std::min (blockSize, frames - start);
        for (int ch = 0; ch < channels; ++ch)
        {
            std::copy_n (s[(size_t) ch].begin() + start, n, block[(size_t) ch].begin());
            pointers[(size_t) ch] = block[(size_t) ch].data();
        }
        const int kept = limiter.processAligned (pointers.data(), n);
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), block[(size_t) ch].begin(), block[(size_t) ch].begin() + kept);
    }
    for (int n; (n = limiter.flush (pointers.data(), blockSize)) > 0;)
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), block[(size_t) ch].begin(), block[(size_t) ch].begin() + n);
    if (stats != nullptr)
        *stats = limiter.getStats();
    return out;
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
