#include "analysis/Analysis.h"
#include "support/TestAudio.h"
#include "texts/FailureTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
std::vector<const float*> pointersOf (const Signal& s, size_t offset = 0)
{
    std::vector<const float*> p;
    for (const auto& ch : s)
        p.push_back (ch.data() + offset);
    return p;
}

int framesOf (const Signal& s) { return s.empty() ? 0 : (int) s[0].size(); }

LoudnessResult loudnessOf (const Signal& s, double fs, int blockSize = 65536)
{
    LoudnessMeter meter ((int) s.size(), fs);
    for (int start = 0; start < framesOf (s); start += blockSize)
        meter.process (pointersOf (s, (size_t) start).data(), std::min (blockSize, framesOf (s) - start));
    return meter.finish();
}

TruePeakResult truePeakOf (const Signal& s, double fs, int blockSize = 65536)
{
    TruePeakMeter meter ((int) s.size(), fs);
    for (int start = 0; start < framesOf (s); start += blockSize)
        meter.process (pointersOf (s, (size_t) start).data(), std::min (blockSize, framesOf (s) - start));
    return meter.finish();
}

Signal noise (int channels, int frames, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Signal s ((size_t) channels, std::vector<float> ((size_t) frames));
    for (auto& ch : s)
        for (auto& x : ch)
            x = dist (rng);
    return s;
}

Signal concat (const Signal& a, const Signal& b)
{
    Signal s = a;
    for (size_t c = 0; c < s.size(); ++c)
        s[c].insert (s[c].end(), b[c].begin(), b[c].end());
    return s;
}

// A plain frame-by-frame reading of BS.1770, written independently of the optimised meter.
double referenceLoudness (const Signal& s, double fs)
{
    auto [shelf, highPass] = LoudnessMeter::kWeightingFor (fs);
    std::vector<LoudnessMeter::Biquad> st1 (s.size(), shelf), st2 (s.size(), highPass);
    const int sub = (int) std::llround (fs * 0.1);
    std::vector<double> sums (s.size(), 0.0), subs;
    auto run = [] (LoudnessMeter::Biquad& f, double x) {
        const double y = f.b0 * x + f.s1;
        f.s1 = f.b1 * x - f.a1 * y + f.s2;
        f.s2 = f.b2 * x - f.a2 * y;
        return y;
    };
    for (int i = 0, fill = 0; i < framesOf (s); ++i)
    {
        for (size_t c = 0; c < s.size(); ++c)
        {
            const double y = run (st2[c], run (st1[c], s[c][(size_t) i]));
            sums[c] += y * y;
        }
        if (++fill == sub)
        {
            double e = 0;
            for (auto& v : sums)
                e += v / sub, v = 0;
            subs.push_back (e);
            fill = 0;
        }
    }
    std::vector<double> blocks;
    for (size_t k = 0; k + 3 < subs.size(); ++k)
        blocks.push_back ((subs[k] + subs[k + 1] + subs[k + 2] + subs[k + 3]) / 4);
    auto gated = [&] (double threshold) {
        double sum = 0;
        int n = 0;
        for (double e : blocks)
            if (energyToLufs (e) > -70 && energyToLufs (e) > threshold)
                sum += e, ++n;
        return n == 0 ? -100.0 : energyToLufs (sum / n);
    };
    return gated (gated (-70) - 10);
}

double referenceTruePeak (const Signal& s, int factor)
{
    double peak = 0;
    for (const auto& ch : s)
    {
        std::vector<double> history (12, 0.0);
        auto feed = [&] (double x) {
            history.pop_back();
            history.insert (history.begin(), x);
            for (int p = 0; p < 4; p += 4 / factor)
            {
                double y = 0;
                for (int k = 0; k < 12; ++k)
                    y += TruePeakInterpolator::coefficients[k][p] * history[(size_t) k];
                peak = std::max (peak, std::abs (y));
            }
        };
        for (float x : ch)
            feed (x);
        for (int i = 0; i < 11; ++i)
            feed (0.0);
    }
    return peak;
}
} // namespace

TEST (Decibels, ConversionsFollowTheSilenceConvention)
{
    EXPECT_EQ (energyToLufs (0.0), -100.0);
    EXPECT_DOUBLE_EQ (energyToLufs (1.0), -0.691);
    EXPECT_EQ (gainToDecibels (0.0), -100.0);
    EXPECT_EQ (gainToDecibels (1e-9), -100.0);
    EXPECT_NEAR (gainToDecibels (0.5), -6.0206, 1e-4);
    EXPECT_EQ (gainToDecibels (0.5), (double) (20.0f * std::log10 (0.5f)));
    EXPECT_EQ (decibelsToGain (-100.0), 0.0);
    EXPECT_NEAR (decibelsToGain (6.0), 1.99526, 1e-5);
    EXPECT_EQ (silenceThresholdLinear (-100.0), 0.0);
    EXPECT_EQ (silenceThresholdLinear (-60.0), (double) std::pow (10.0f, -3.0f));
}

TEST (Decibels, OnlyAGainAwayFromOneChangesSamples)
{
    for (const double gain : { 1.0, 1.0 + 1e-10, 1.0 - 1e-10, std::nan ("") })
        EXPECT_TRUE (isUnityGain (gain)) << gain;
    for (const double gain : { 1.0 + 1e-8, 1.0 - 1e-8, 0.0, 2.0, (double) decibelsToGain (0.01) })
        EXPECT_FALSE (isUnityGain (gain)) << gain;
}

TEST (LoudnessMeter, KWeightingAt48kHzGivesThePublishedCoefficients)
{
    const auto [shelf, highPass] = LoudnessMeter::kWeightingFor (48000.0);
    EXPECT_NEAR (shelf.b0, 1.53512485958697, 1e-12);
    EXPECT_NEAR (shelf.b1, -2.69169618940638, 1e-12);
    EXPECT_NEAR (shelf.b2, 1.19839281085285, 1e-12);
    EXPECT_NEAR (shelf.a1, -1.69065929318241, 1e-12);
    EXPECT_NEAR (shelf.a2, 0.73248077421585, 1e-12);
    EXPECT_NEAR (highPass.a1, -1.99004745483398, 1e-12);
    EXPECT_NEAR (highPass.a2, 0.99007225036621, 1e-12);
    EXPECT_EQ (highPass.b0, 1.0);
    EXPECT_EQ (highPass.b1, -2.0);
    EXPECT_EQ (highPass.b2, 1.0);
}

TEST (LoudnessMeter, SineAtMinus20dBFSMeasuresMinus23MonoAndMinus20Stereo)
{
    for (double fs : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (fs);
        const auto mono = loudnessOf (sine (1, fs, 3.0, 1000.0, 0.1), fs);
        const auto stereo = loudnessOf (sine (2, fs, 3.0, 1000.0, 0.1), fs);
        ASSERT_TRUE (mono.valid);
        EXPECT_FALSE (mono.ungated);
        EXPECT_EQ (mono.failure, MeasurementFailure::none);
        EXPECT_NEAR (mono.loudness, -23.0, 0.05);
        EXPECT_NEAR (stereo.loudness, -20.0, 0.05);
    }
    EXPECT_NEAR (loudnessOf (sine (1, 44100, 3.0, 1000.0, 0.1), 44100).loudness,
                 loudnessOf (sine (1, 48000, 3.0, 1000.0, 0.1), 48000).loudness, 0.01);
}

TEST (LoudnessMeter, MatchesAPlainReferenceAndIgnoresBlockSize)
{
    // Stereo runs both channels in one register; three channels add one filtered on its own.
    for (int channels : { 1, 2, 3 })
    {
        const auto s = concat (noise (channels, 44100, 0.3f, 1), noise (channels, 60000, 0.01f, 2));
        const double expected = referenceLoudness (s, 44100);
        for (int blockSize : { 1, 7, 64, 4095, 65536 })
        {
            SCOPED_TRACE (juce::String (channels) + " channels, blocks of " + juce::String (blockSize));
            const auto r = loudnessOf (s, 44100, blockSize);
            ASSERT_TRUE (r.valid);
            EXPECT_NEAR (r.loudness, expected, 1e-9);
        }
    }
}

TEST (LoudnessMeter, EveryChannelOfAPairIsFilteredAsAMonoChannel)
{
    // Beside silent channels (whose filter output is exactly 0) a channel must give exactly the
    // mono result, whichever lane of a pair it runs in or when it runs on its own.
    const auto tone = concat (noise (1, 30000, 0.3f, 5), noise (1, 20000, 0.05f, 6))[0];
    const std::vector<float> quiet (tone.size(), 0.0f);
    for (const auto blockSize : { 65536, 7 })
    {
        const auto mono = loudnessOf ({ tone }, 44100, blockSize);
        ASSERT_TRUE (mono.valid);
        for (const auto& s : { Signal { tone, quiet }, Signal { quiet, tone }, Signal { quiet, quiet, tone } })
            EXPECT_EQ (loudnessOf (s, 44100, blockSize).loudness, mono.loudness) << s.size() << " channels";
    }
    const auto shortTone = std::vector<float> (tone.begin(), tone.begin() + 10000); // ungated
    const std::vector<float> shortQuiet (shortTone.size(), 0.0f);
    const auto shortMono = loudnessOf ({ shortTone }, 44100);
    ASSERT_TRUE (shortMono.ungated);
    EXPECT_EQ (loudnessOf ({ shortQuiet, shortTone }, 44100).loudness, shortMono.loudness);
}

TEST (LoudnessMeter, ShortAudioIsUngatedAndFourSubBlocksAreGated)
{
    struct Case
    {
        double rate, seconds;
        bool ungated;
    };
    const Case cases[] = {
        { 48000, 0.35, true },
        { 48000, 0.4, false },
        // 100 ms is 1102.5 frames, rounded to 1103: four sub-blocks need 4412, so 4410 frames read ungated.
        { 11025, 0.4, true },
        { 11025, 0.401, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.seconds << " s at " << c.rate);
        const auto r = loudnessOf (sine (1, c.rate, c.seconds, 1000.0, 0.1), c.rate);
        EXPECT_TRUE (r.valid);
        EXPECT_EQ (r.ungated, c.ungated);
        EXPECT_EQ (r.failure, MeasurementFailure::none);
        EXPECT_NEAR (r.loudness, -23.0, 0.2);
    }
}

TEST (LoudnessMeter, FailureTexts)
{
    EXPECT_EQ (measurementFailureText (loudnessOf (silence (2, 48000 * 2), 48000).failure), "No audio above LUFS absolute gate (-70 LKFS)");
    EXPECT_EQ (measurementFailureText (loudnessOf (silence (1, 4800), 48000).failure), "No audio above LUFS absolute gate (-70 LKFS)");
    EXPECT_EQ (measurementFailureText (LoudnessMeter (2, 0.0).finish().failure), "Invalid sample rate");
    EXPECT_EQ (measurementFailureText (LoudnessMeter (0, 48000.0).finish().failure), "Invalid sample rate");
    EXPECT_EQ (measurementFailureText (LoudnessMeter (2, 48000.0).finish().failure), "Empty audio buffer");
    EXPECT_FALSE (LoudnessMeter (2, 48000.0).finish().valid);
}

TEST (LoudnessMeter, TheGatesCountOnlyBlocksAboveMinus70AndTenLuUnderTheMean)
{
    const struct
    {
        const char* name;
        double loudDb, quietDb; // the two halves' levels against a 0.1 sine (about -23 LUFS)
        double expected;
    } cases[] = {
        // About -62 LUFS then about -72 LUFS: the relative threshold (-72) lies under -70, so the
        // quieter half must not count. Counting it would pull the result down by about 2.6 dB.
        { "absolute gate", -39.0, -49.0, -62.0 },
        // A half 11 dB quieter lies 8.3 LU under the mean of both (-25.7): inside a gate at -10 LU,
        // so it counts; a gate at -8 LU would leave it out and read -23.
        { "relative gate at -10 LU", 0.0, -11.0, -25.68 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = concat (sine (1, 48000, 3.0, 1000.0, 0.1 * std::pow (10.0, c.loudDb / 20.0)),
                               sine (1, 48000, 3.0, 1000.0, 0.1 * std::pow (10.0, c.quietDb / 20.0)));
        const auto r = loudnessOf (s, 48000);
        ASSERT_TRUE (r.valid);
        EXPECT_NEAR (r.loudness, c.expected, 0.3);
        EXPECT_NEAR (r.loudness, referenceLoudness (s, 48000), 1e-9);
    }
}

TEST (LoudnessMeter, FivePointOneWeightsLfeZeroAndSurroundsOnePointFourOne)
{
    const auto tone = sine (1, 48000, 2.0, 1000.0, 0.1)[0];
    auto inChannel = [&] (int channel) {
        Signal s = silence (6, (int) tone.size());
        s[(size_t) channel] = tone;
        return loudnessOf (s, 48000);
    };
    EXPECT_FALSE (inChannel (3).valid);
    EXPECT_NEAR (inChannel (4).loudness - inChannel (0).loudness, 10.0 * std::log10 (1.41), 1e-6);
    EXPECT_NEAR (inChannel (5).loudness - inChannel (2).loudness, 10.0 * std::log10 (1.41), 1e-6);
}

// Stereo 1 kHz tones at the given levels (dBFS), each lasting its seconds, one after another.
Signal toneSteps (std::initializer_list<std::pair<double, double>> steps)
{
    Signal s (2);
    for (const auto& [dbfs, seconds] : steps)
        s = s[0].empty() ? sine (2, 48000, seconds, 1000.0, std::pow (10.0, dbfs / 20.0))
                         : concat (s, sine (2, 48000, seconds, 1000.0, std::pow (10.0, dbfs / 20.0)));
    return s;
}

// The generated signals of EBU Tech 3342 with their loudness range and its +-1 LU tolerance.
TEST (LoudnessMeter, LoudnessRangeOfTheTech3342Signals)
{
    struct Case { const char* name; Signal signal; double range; };
    const Case cases[] = {
        { "-20 then -30", toneSteps ({ { -20, 20 }, { -30, 20 } }), 10.0 },
        { "-20 then -15", toneSteps ({ { -20, 20 }, { -15, 20 } }), 5.0 },
        { "-40 then -20", toneSteps ({ { -40, 20 }, { -20, 20 } }), 20.0 },
        { "-50 -35 -20 -35 -50", toneSteps ({ { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }), 15.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (loudnessOf (c.signal, 48000).loudnessRange, c.range, 1.0);
    }
}

// Tech 3341's steady tone and its tone bursts of 1.34 s at -20 and 1.66 s at -30 dBFS, whose
// every 3 s window holds -23 LUFS while a 400 ms window inside a burst reads -20.
TEST (LoudnessMeter, MaximumMomentaryAndShortTermLoudness)
{
    const auto steady = loudnessOf (toneSteps ({ { -23, 20 } }), 48000);
    EXPECT_NEAR (steady.maxMomentary, -23.0, 0.1);
    EXPECT_NEAR (steady.maxShortTerm, -23.0, 0.1);
    EXPECT_NEAR (steady.loudnessRange, 0.0, 0.1);

    Signal bursts (2);
    for (int i = 0; i < 5; ++i)
        bursts = i == 0 ? toneSteps ({ { -20, 1.34 }, { -30, 1.66 } }) : concat (bursts, toneSteps ({ { -20, 1.34 }, { -30, 1.66 } }));
    for (int blockSize : { 1, 4095, 65536 })
    {
        SCOPED_TRACE (blockSize);
        const auto r = loudnessOf (bursts, 48000, blockSize);
        EXPECT_NEAR (r.maxMomentary, -20.0, 0.1);
        EXPECT_NEAR (r.maxShortTerm, -23.0, 0.1);
        EXPECT_NEAR (r.loudnessRange, 0.0, 0.2);
    }
}

TEST (LoudnessMeter, CourseFiguresOfShortQuietAndLoudStarts)
{
    // Shorter than 3 s: no short-term window, so no maximum and no range; 400 ms windows exist.
    const auto twoSeconds = loudnessOf (toneSteps ({ { -20, 2.0 } }), 48000);
    EXPECT_NEAR (twoSeconds.maxMomentary, -20.0, 0.1);
    EXPECT_EQ (twoSeconds.maxShortTerm, -100.0);
    EXPECT_EQ (twoSeconds.loudnessRange, 0.0);
    EXPECT_EQ (loudnessOf (toneSteps ({ { -20, 0.3 } }), 48000).maxMomentary, -100.0);

    // Silence passes no gate, but its figures are still the silence convention, not garbage.
    const auto silent = loudnessOf (silence (2, 48000 * 5), 48000);
    EXPECT_EQ (silent.maxMomentary, -100.0);
    EXPECT_EQ (silent.maxShortTerm, -100.0);
    EXPECT_EQ (silent.loudnessRange, 0.0);

    // Windows under the absolute gate stay out of the range: a -80 dBFS tail adds nothing.
    const auto withTail = loudnessOf (toneSteps ({ { -20, 20 }, { -30, 20 }, { -80, 20 } }), 48000);
    EXPECT_NEAR (withTail.loudnessRange, loudnessOf (toneSteps ({ { -20, 20 }, { -30, 20 } }), 48000).loudnessRange, 0.05);
}

TEST (TruePeakMeter, KnownSignalsAgreeWithTheAnnexTable)
{
    // Quarter-rate sine with a 45-degree offset: samples at +-0.707. In steady state (edges faded
    // over many periods) the interpolated peak is 1.00516; switched on and off abruptly, the edge
    // transients of the filter read 1.00956.
    const auto pi = juce::MathConstants<double>::pi;
    auto quarter = sine (1, 44100, 1.0, 44100 / 4.0, 1.0, pi / 4);
    const auto abrupt = truePeakOf (quarter, 44100);
    ASSERT_TRUE (abrupt.valid);
    EXPECT_NEAR (abrupt.linear, 1.00956, 5e-5);

    const size_t fade = 4000;
    for (size_t i = 0; i < fade; ++i)
    {
        const auto gain = (float) (0.5 - 0.5 * std::cos (pi * (double) i / (double) fade));
        quarter[0][i] *= gain;
        quarter[0][quarter[0].size() - 1 - i] *= gain;
    }
    const auto steady = truePeakOf (quarter, 44100);
    EXPECT_NEAR (steady.linear, 1.00516, 5e-5);
    EXPECT_NEAR (steady.dbtp, 0.045, 0.001);

    // A crest on the very last sample reaches the largest tap only through the end-of-file flush.
    auto last = silence (1, 1000);
    last[0].back() = 1.0f;
    EXPECT_NEAR (truePeakOf (last, 44100).linear, 0.9721679687500, 1e-12);

    const auto sq = truePeakOf (square (1, 22, 44100, 1.0f), 44100);
    EXPECT_NEAR (sq.linear, 1.2587, 5e-4);
    EXPECT_NEAR (sq.dbtp, 2.0, 0.01);
}

TEST (TruePeakMeter, MatchesAPlainReferenceAtEachOversamplingAndBlockSize)
{
    const auto s = noise (2, 20000, 0.8f, 7);
    for (auto [fs, factor] : { std::pair { 44100.0, 4 }, { 96000.0, 2 } })
        for (int blockSize : { 1, 7, 4095, 65536 })
        {
            SCOPED_TRACE (juce::String (fs) + " / " + juce::String (blockSize));
            TruePeakMeter meter (2, fs);
            EXPECT_EQ (meter.getOversampling(), factor);
            EXPECT_NEAR (truePeakOf (s, fs, blockSize).linear, referenceTruePeak (s, factor), 1e-12);
        }
}

TEST (TruePeakMeter, At192kHzTheTruePeakIsTheSamplePeak)
{
    const auto s = sine (2, 192000, 0.5, 48000.0, 0.8, juce::MathConstants<double>::pi / 4);
    float samplePeak = 0;
    for (float x : s[0])
        samplePeak = std::max (samplePeak, std::abs (x));
    const auto r = truePeakOf (s, 192000);
    EXPECT_EQ (r.linear, (double) samplePeak);
    EXPECT_EQ (measurementFailureText (TruePeakMeter (1, 0.0).finish().failure), "Invalid sample rate");
    EXPECT_EQ (truePeakOf (silence (1, 100), 48000).dbtp, -100.0);
}

TEST (SampleLevelStats, CountsClippedAndActiveSamplesAndBinsTheWaveform)
{
    Signal s { { 0.0f, 1.0f, -1.0f, 0.5f, 0.0001f, -0.999f, 0.0f, 0.25f } };
    SampleLevelStats stats (8, 4);
    stats.add (pointersOf (s).data(), 1, 8, silenceThresholdLinear (-60.0));
    EXPECT_EQ (stats.peak, 1.0);
    EXPECT_EQ (stats.clippedCount, 2);
    EXPECT_EQ (stats.activeCount, 5); // 0.0001 is under -60 dBFS, zeros are inactive
    EXPECT_EQ (stats.samplesPerBin, 2);
    const auto wave = stats.waveform();
    ASSERT_EQ (wave.size(), 4u);
    EXPECT_FLOAT_EQ (wave[1], 1.0f); // 1 + 0.25: the loudest bin
    EXPECT_NEAR (wave[0], std::sqrt (1.0 / 1.25), 1e-6);
    EXPECT_NEAR (wave[3], std::sqrt (0.0625 / 1.25), 1e-6);

    SampleLevelStats everything (8, 0);
    everything.add (pointersOf (s).data(), 1, 8, silenceThresholdLinear (-100.0));
    EXPECT_EQ (everything.activeCount, 8);
    EXPECT_TRUE (everything.waveform().empty());
}

TEST (SampleLevelStats, FramesBeyondTheCoveredLengthAddNothingToTheBins)
{
    Signal s { std::vector<float> (10, 0.5f) };
    s[0][9] = 1.0f; // past 3 bins x 3 frames
    SampleLevelStats stats (10, 3);
    stats.add (pointersOf (s).data(), 1, 4, 0.0);
    stats.add (pointersOf (s, 4).data(), 1, 6, 0.0);
    EXPECT_EQ (stats.coveredLength, 9);
    for (double e : stats.binEnergy)
        EXPECT_DOUBLE_EQ (e, 0.75);
    EXPECT_EQ (stats.peak, 1.0);
}
