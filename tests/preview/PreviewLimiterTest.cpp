#include "analysis/Decibels.h"
#include "analysis/PeakLimiter.h"
#include "preview/Preview.h"
#include "support/SoftwareAudioDevice.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>

// The "after" lane with limit peaks on: the engine plays the gain, then the limiter, at the file's
// rate, lined up with the file's position. The device runs at the file's rate, where the transport
// passes samples unchanged, so the played samples can be compared with the levelled copy's.
namespace
{
constexpr double rate = 44100.0;
constexpr double ceilingDb = -1.0;

/** What the export writes for the signal: the gain as a float (left out at unity), then the limiter
    over the whole file with its delay dropped, as LevelledBlockCopy runs them. */
Signal levelledCopy (Signal s, double gainDb)
{
    const auto gain = (float) decibelsToGain (gainDb);
    const int frames = (int) s[0].size();
    if (! isUnityGain (gain))
        for (auto& ch : s)
            juce::FloatVectorOperations::multiply (ch.data(), gain, frames);
    PeakLimiter limiter ((int) s.size(), rate, ceilingDb);
    Signal out (s.size());
    std::vector<float*> at (s.size());
    for (size_t ch = 0; ch < s.size(); ++ch)
        at[ch] = s[ch].data();
    const int kept = limiter.processAligned (at.data(), frames);
    for (size_t ch = 0; ch < s.size(); ++ch)
        out[ch].assign (s[ch].begin(), s[ch].begin() + kept);
    std::vector<std::vector<float>> tail (s.size(), std::vector<float> ((size_t) frames));
    for (size_t ch = 0; ch < s.size(); ++ch)
        at[ch] = tail[ch].data();
    const int flushed = limiter.flush (at.data(), frames);
    for (size_t ch = 0; ch < s.size(); ++ch)
        out[ch].insert (out[ch].end(), tail[ch].begin(), tail[ch].begin() + flushed);
    return out;
}

class PreviewLimiterTest : public ::testing::Test
{
protected:
    PreviewLimiterTest() : device (SoftwareDeviceOptions { rate, 256, 8.0 })
    {
        engine = std::make_unique<AudioPreviewEngine> (device.makeType());
    }

    juce::File write (const juce::String& name, const Signal& s)
    {
        const auto f = temp.file (name);
        EXPECT_TRUE (writeAudioFile (f, s, rate, 32));
        return f;
    }

    /** A steady 441 Hz tone, a little different in each channel, that starts away from zero. */
    static Signal tone (double seconds, double amplitude)
    {
        auto s = sine (2, rate, seconds, 441.0, amplitude, juce::MathConstants<double>::pi / 3.0);
        for (auto& x : s[1])
            x *= 0.8f;
        return s;
    }

    /** The frames the device plays from `from` on, over the left channel, from the first sample that
        is not silent: the first frame the transport played. */
    std::vector<float> playedFrom (juce::int64 from, int frames)
    {
        const auto& out = *device.output;
        const int blocks = frames / 256 + 8;
        EXPECT_TRUE (out.waitForBlocks (out.blocksPlayed(), blocks, 20000));
        auto played = out.channelFrom (0, from);
        const auto first = std::find_if (played.begin(), played.end(), [] (float v) { return v != 0.0f; });
        played.erase (played.begin(), first);
        return played;
    }

    static void expectSameSamples (const std::vector<float>& played, const std::vector<float>& copy, size_t copyFrom, size_t count)
    {
        ASSERT_GE (played.size(), count);
        ASSERT_GE (copy.size(), copyFrom + count);
        for (size_t i = 0; i < count; ++i) // float rounding at most: the same operations, in blocks
            ASSERT_NEAR (played[i], copy[copyFrom + i], 2.4e-7f * std::abs (copy[copyFrom + i])) << "frame " << copyFrom + i;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    TempFolder temp;
    SoftwareDevice device;
    std::unique_ptr<AudioPreviewEngine> engine;
};
} // namespace

TEST_F (PreviewLimiterTest, TheLimitedAfterLaneIsTheLevelledCopySampleForSample)
{
    // A tone with bursts far over the ceiling once the gain is applied: every sample the lane plays
    // is the one the export writes, from the start to the end of the file.
    auto signal = tone (1.0, 0.3);
    for (int burst : { 3000, 20000, 31000 })
        for (int i = 0; i < 2500; ++i)
            for (auto& ch : signal)
                ch[(size_t) (burst + i)] *= 3.0f;
    const double gainDb = 4.5;
    const auto f = write ("bursts.wav", signal);
    const auto copy = levelledCopy (signal, gainDb);

    const auto from = device.output->framesPlayed();
    ASSERT_TRUE (engine->play (f, gainDb, false, ceilingDb));
    const auto played = playedFrom (from, (int) signal[0].size());
    expectSameSamples (played, copy[0], 0, copy[0].size());

    // The bursts were limited, and nothing is over the ceiling.
    float peak = 0.0f, sourcePeak = 0.0f;
    for (size_t i = 0; i < copy[0].size(); ++i)
    {
        peak = std::max (peak, std::abs (played[i]));
        sourcePeak = std::max (sourcePeak, std::abs (signal[0][i]));
    }
    EXPECT_LT (peak, std::pow (10.0f, (float) ceilingDb / 20.0f) + 1e-6f);
    EXPECT_GT (sourcePeak * decibelsToGain (gainDb), 1.4);
}

TEST_F (PreviewLimiterTest, AfterASeekTheLimitedLaneStaysOnThePosition)
{
    // A steady tone 3 dB over the ceiling after the gain: after the seek the primed limiter holds the
    // same reduction as the copy written from the start, at the same frames.
    const auto signal = tone (1.5, 0.5);
    const double gainDb = 20.0 * std::log10 (std::pow (10.0, (ceilingDb + 3.0) / 20.0) / 0.5);
    const auto f = write ("steady.wav", signal);
    const auto copy = levelledCopy (signal, gainDb);

    ASSERT_TRUE (engine->play (f, gainDb, false, ceilingDb));
    ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 20));
    for (const double x : { 0.6, 0.2, 0.85 })
    {
        SCOPED_TRACE (x);
        engine->pause();
        engine->seekNormalised (x);
        const auto at = (size_t) std::llround (x * (double) signal[0].size());
        EXPECT_NEAR (engine->normalisedPosition(), x, 1e-4);
        ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 2)); // the pause's last block is out
        const auto from = device.output->framesPlayed();
        ASSERT_TRUE (engine->play (f, gainDb, false, ceilingDb));
        const auto played = playedFrom (from, 4000);
        expectSameSamples (played, copy[0], at, 4000);
    }
}

TEST_F (PreviewLimiterTest, AfterASeekBeforeAPeakTheLimitedLaneIsTheCopySampleForSample)
{
    // Nothing limited before the seek, so the copy has no release under way there; the burst after
    // it must then be limited as in the copy, whatever frame the seek lands on.
    auto signal = tone (1.0, 0.3);
    for (int i = 0; i < 2500; ++i)
        for (auto& ch : signal)
            ch[(size_t) (30000 + i)] *= 3.0f;
    const double gainDb = 4.5;
    const auto f = write ("one-burst.wav", signal);
    const auto copy = levelledCopy (signal, gainDb);

    ASSERT_TRUE (engine->play (f, gainDb, false, ceilingDb));
    ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 20));
    for (const juce::int64 at : { 20003, 20005, 20000 })
    {
        SCOPED_TRACE (at);
        engine->pause();
        engine->seekNormalised ((double) at / (double) signal[0].size());
        ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 2));
        const auto from = device.output->framesPlayed();
        ASSERT_TRUE (engine->play (f, gainDb, false, ceilingDb));
        const auto played = playedFrom (from, 14000);
        expectSameSamples (played, copy[0], (size_t) at, 14000);
    }
}

TEST_F (PreviewLimiterTest, SwitchingLanesWithTheLimiterNeitherJumpsNorRepeats)
{
    // A quiet sawtooth whose every sample says where in the file it is: through lane switches with
    // the limiter coming and going, each played frame is the one after the frame before it.
    constexpr int period = 1000;
    Signal ramp (2, std::vector<float> ((size_t) (rate * 3.0)));
    for (size_t i = 0; i < ramp[0].size(); ++i)
        ramp[0][i] = ramp[1][i] = (float) ((int) (i % period) + 1) / 4096.0f;
    const auto f = write ("ramp.wav", ramp);
    const double afterGainDb = 3.0; // under the ceiling still: the limiter leaves the samples alone
    const auto afterGain = (float) decibelsToGain (afterGainDb);

    const auto from = device.output->framesPlayed();
    ASSERT_TRUE (engine->play (f, 0.0, false));
    for (int lane = 0; lane < 6; ++lane)
    {
        ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 6));
        if (lane % 2 == 0)
            engine->setGain (afterGainDb, false, ceilingDb);
        else
            engine->setGain (0.0, false);
    }
    ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 6));
    engine->pause();
    auto played = device.output->channelFrom (0, from);
    played.erase (played.begin(), std::find_if (played.begin(), played.end(), [] (float v) { return v != 0.0f; }));
    while (! played.empty() && played.back() == 0.0f)
        played.pop_back();
    played.resize (played.size() > 256 ? played.size() - 256 : 0); // the pause fades its last block out

    // Each frame is the sawtooth's next one, at unity or at the after gain.
    ASSERT_GT (played.size(), 30u * 256u);
    int lanes = 0;
    bool wasAfter = false;
    for (size_t i = 0; i < played.size(); ++i)
    {
        const float unity = ramp[0][i % period], gained = unity * afterGain;
        const bool after = played[i] != unity;
        ASSERT_TRUE (! after || std::abs (played[i] - gained) <= 1e-7f * gained)
            << "frame " << i << " plays " << played[i] * 4096.0f << "/4096, not frame " << i % period;
        lanes += after != wasAfter ? 1 : 0;
        wasAfter = after;
    }
    EXPECT_GE (lanes, 5) << "every switch was heard";
}
