#include "preview/Preview.h"
#include "support/MessageLoop.h"
#include "support/SoftwareAudioDevice.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;

class PreviewEngineTest : public ::testing::Test
{
protected:
    PreviewEngineTest() { engine = makeEngine (device); }

    std::unique_ptr<AudioPreviewEngine> makeEngine (const SoftwareDevice& d)
    {
        auto e = std::make_unique<AudioPreviewEngine> (d.makeType());
        e->setTransportCallback ([this] (AudioPreviewEngine::Snapshot s) { reports.push_back (std::move (s)); });
        return e;
    }

    /** A stereo file holding one constant value, so every played sample is known. */
    juce::File constant (const juce::String& name, float value, double seconds = 2.0)
    {
        const auto frames = (int) std::lround (seconds * rate);
        const auto f = temp.file (name);
        EXPECT_TRUE (writeAudioFile (f, square (2, frames + 1, frames, value), rate, 32));
        return f;
    }

    /** Lets the device play a few more blocks. */
    void playBlocks (int count)
    {
        ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), count));
    }

    /** The peak of what the device plays from now on, over a few blocks. */
    float peakOfNextBlocks (int count = 8)
    {
        playBlocks (2); // a block in flight may still carry the previous gain
        const auto from = device.output->framesPlayed();
        playBlocks (count);
        return device.output->peakFrom (from);
    }

    /** Plays, then pauses, then seeks: the file rests at x with nothing moving. */
    void loadPausedAt (const juce::File& f, double x)
    {
        ASSERT_TRUE (engine->play (f, 0.0, false));
        engine->pause();
        engine->seekNormalised (x);
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    TempFolder temp;
    SoftwareDevice device;
    std::vector<AudioPreviewEngine::Snapshot> reports;
    std::unique_ptr<AudioPreviewEngine> engine;
};
} // namespace

TEST_F (PreviewEngineTest, GainFromDecibelsFollowsTheSilenceRule)
{
    const std::pair<double, float> cases[] = { { 0.0, 1.0f },           { -100.0, 0.0f }, { -100.5, 0.0f },
                                               { -99.0, 1.1220185e-5f }, { -6.0, 0.5011872f }, { 6.0, 1.9952623f },
                                               { std::numeric_limits<double>::quiet_NaN(), 0.0f },
                                               { std::numeric_limits<double>::infinity(), 0.0f },
                                               { -std::numeric_limits<double>::infinity(), 0.0f },
                                               { 1000.0, 0.0f } };
    for (const auto& [db, gain] : cases) // single precision: a few parts in a million
        EXPECT_NEAR (AudioPreviewEngine::gainFromDecibels (db), gain, gain * 2e-6f) << db;
}

TEST_F (PreviewEngineTest, APipeNamedLikeAudioIsRefusedWithoutBlocking)
{
    engine = makeEngine (device);
    const auto pipe = temp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_FALSE (engine->play (pipe, 0.0, false)); // a blocking open would never return here
    const auto good = constant ("good.wav", 0.25f);
    EXPECT_TRUE (engine->play (good, 0.0, false)) << "still usable";
}

TEST_F (PreviewEngineTest, PlaysTheFileWithItsGainThroughTheDevice)
{
    struct Case
    {
        double gainDb;
        bool clip;
        float fileValue;
        float expectedPeak;
        float tolerance;
    };
    const Case cases[] = {
        { 0.0, false, 0.5f, 0.5f, 0.0f },               // unity: the samples as they are
        { -100.0, false, 0.5f, 0.0f, 0.0f },            // silence
        { -140.0, true, 0.5f, 0.0f, 0.0f },
        { -6.0206, false, 0.5f, 0.25f, 1e-4f },
        { 6.0206, false, 0.85f, 1.7f, 1e-3f },          // above full scale passes unchanged
        { 6.0206, true, 0.85f, 1.0f, 0.0f },            // clamped to full scale
        { 6.0206, true, -0.85f, 1.0f, 0.0f },
        { 0.0, true, 0.5f, 0.5f, 0.0f },                // clamping leaves legal samples alone
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gainDb << " dB, clip " << c.clip << ", value " << c.fileValue);
        const auto f = constant ("case" + juce::String (index++) + ".wav", c.fileValue);
        ASSERT_TRUE (engine->play (f, c.gainDb, c.clip));
        EXPECT_EQ (engine->currentFile(), f.getFullPathName());
        const auto peak = peakOfNextBlocks();
        EXPECT_NEAR (peak, c.expectedPeak, c.tolerance);
        EXPECT_TRUE (engine->isPlaying());
        EXPECT_GT (engine->normalisedPosition(), 0.0f);
        engine->stop (true);
    }
}

TEST_F (PreviewEngineTest, ReportsWhilePlayingAndRestsExactlyAtTheEnd)
{
    const auto f = constant ("short.wav", 0.5f, 0.25);
    ASSERT_TRUE (engine->play (f, 0.0, false));
    ASSERT_FALSE (reports.empty());
    EXPECT_TRUE (reports.back().playing);
    EXPECT_EQ (reports.back().filePath, f.getFullPathName());
    EXPECT_DOUBLE_EQ (reports.back().lengthSeconds, 0.25);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! engine->isPlaying() && ! reports.back().playing && reports.back().position == 1.0f; }, 5000));
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->normalisedPosition(), 1.0f);
    EXPECT_GE (reports.size(), 3u); // play, timer and the transport's own stop
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE (reports[i].position, reports[i - 1].position);

    // Resting at the end: once the transport's own stop notice is in, the timer has stopped
    // and nothing more arrives.
    runMessageLoopFor (2 * AudioPreviewEngine::timerIntervalMs);
    EXPECT_EQ (reports.back().position, 1.0f);
    EXPECT_FALSE (reports.back().playing);
    const auto count = reports.size();
    runMessageLoopFor (3 * AudioPreviewEngine::timerIntervalMs);
    EXPECT_EQ (reports.size(), count);
    EXPECT_EQ (engine->normalisedPosition(), 1.0f);
}

TEST_F (PreviewEngineTest, PlayingAgainAtOrNearTheEndStartsFromTheBeginning)
{
    struct Case
    {
        const char* name;
        double secondsBeforeEnd; // < 0: let it play to its end
        bool rewinds;
    };
    const Case cases[] = { { "after the end", -1.0, true },
                           { "resting at the end", 0.0, true },
                           { "0.5 ms before the end", 0.0005, true },
                           { "3 ms before the end", 0.003, false } };
    const double length = 0.5;
    const auto f = constant ("half.wav", 0.5f, length);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.secondsBeforeEnd < 0.0)
        {
            ASSERT_TRUE (engine->play (f, 0.0, false));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return ! engine->isPlaying() && engine->normalisedPosition() == 1.0f; }, 5000));
        }
        else
        {
            loadPausedAt (f, (length - c.secondsBeforeEnd) / length);
        }
        ASSERT_TRUE (engine->play (f, 0.0, false));
        EXPECT_TRUE (reports.back().playing);
        if (c.rewinds)
            EXPECT_LT (reports.back().position, 0.2f);
        else
            EXPECT_GT (reports.back().position, 0.99f);
        engine->stop (true);
    }
}

TEST_F (PreviewEngineTest, PauseHoldsThePositionAndPlayResumesThere)
{
    const auto f = constant ("tone.wav", 0.5f);
    ASSERT_TRUE (engine->play (f, 0.0, false));
    playBlocks (20);
    const auto count = reports.size();
    engine->pause();
    EXPECT_FALSE (engine->isPlaying());
    ASSERT_EQ (reports.size(), count + 1);
    EXPECT_FALSE (reports.back().playing);
    const auto held = engine->normalisedPosition();
    EXPECT_GT (held, 0.0f);
    EXPECT_EQ (reports.back().position, held);

    playBlocks (20);
    EXPECT_EQ (engine->normalisedPosition(), held);
    EXPECT_EQ (peakOfNextBlocks(), 0.0f);

    ASSERT_TRUE (engine->play (f, 0.0, false));
    EXPECT_GE (engine->normalisedPosition(), held);
    EXPECT_LT (engine->normalisedPosition(), held + 0.2f);
}

TEST_F (PreviewEngineTest, SwitchToTheSameFileKeepsPositionAndPlayStateAndChangesOnlyTheGain)
{
    const auto f = constant ("tone.wav", 0.5f);
    for (const bool playing : { true, false })
    {
        SCOPED_TRACE (playing ? "playing" : "paused");
        ASSERT_TRUE (engine->play (f, 0.0, false));
        playBlocks (20);
        if (! playing)
            engine->pause();
        const auto before = engine->normalisedPosition();

        ASSERT_TRUE (engine->switchTo (f, -6.0206, false));
        EXPECT_EQ (engine->isPlaying(), playing);
        EXPECT_EQ (reports.back().playing, playing);
        EXPECT_EQ (engine->currentFile(), f.getFullPathName());
        if (playing)
        {
            EXPECT_GE (engine->normalisedPosition(), before);
            EXPECT_NEAR (peakOfNextBlocks(), 0.25f, 1e-4f);
        }
        else
        {
            EXPECT_EQ (engine->normalisedPosition(), before);
            EXPECT_EQ (reports.back().position, before);
        }
        engine->stop (true);
    }
}

TEST_F (PreviewEngineTest, PathsDifferingInCaseAreDifferentFiles)
{
    const auto lower = constant ("tone.wav", 0.5f);
    const auto upper = constant ("Tone.wav", 0.25f);
    ASSERT_TRUE (engine->play (lower, 0.0, false));
    playBlocks (40);
    const auto before = engine->normalisedPosition();
    ASSERT_GT (before, 0.05f);

    ASSERT_TRUE (engine->switchTo (upper, 0.0, false));
    EXPECT_EQ (engine->currentFile(), upper.getFullPathName());
    EXPECT_LT (engine->normalisedPosition(), before);
    EXPECT_NEAR (peakOfNextBlocks(), 0.25f, 1e-6f);

    // A case variant that names no file is refused like any missing file.
    EXPECT_FALSE (engine->switchTo (temp.file ("TONE.wav"), 0.0, false));
    EXPECT_EQ (engine->currentFile(), upper.getFullPathName());
    EXPECT_TRUE (engine->isPlaying());
}

TEST_F (PreviewEngineTest, SwitchToAnotherFileContinuesFromItsStartInTheSamePlayState)
{
    const auto first = constant ("first.wav", 0.5f);
    const auto second = constant ("second.wav", 0.25f);
    for (const bool playing : { true, false })
    {
        SCOPED_TRACE (playing ? "playing" : "paused");
        ASSERT_TRUE (engine->play (first, 0.0, false));
        playBlocks (40);
        if (! playing)
            engine->pause();
        const auto before = engine->normalisedPosition();
        ASSERT_GT (before, 0.05f);

        ASSERT_TRUE (engine->switchTo (second, 0.0, false));
        EXPECT_EQ (engine->currentFile(), second.getFullPathName());
        EXPECT_EQ (engine->isPlaying(), playing);
        EXPECT_EQ (reports.back().filePath, second.getFullPathName());
        EXPECT_LT (engine->normalisedPosition(), 0.05f);
        if (playing)
        {
            EXPECT_NEAR (peakOfNextBlocks(), 0.25f, 1e-6f);
            EXPECT_GT (engine->normalisedPosition(), 0.0f);
        }
        else
        {
            EXPECT_EQ (engine->normalisedPosition(), 0.0f);
        }
        engine->stop (true);
    }
}

TEST_F (PreviewEngineTest, SeekClampsAndReports)
{
    const std::pair<double, float> cases[] = { { 1.5, 1.0f }, { 1.0, 1.0f }, { -0.5, 0.0f }, { 0.5, 0.5f }, { 0.25, 0.25f },
                                               { std::numeric_limits<double>::quiet_NaN(), 0.0f },
                                               { std::numeric_limits<double>::infinity(), 0.0f } };
    const auto f = constant ("tone.wav", 0.5f);
    loadPausedAt (f, 0.1);
    for (const auto& [x, expected] : cases)
    {
        SCOPED_TRACE (x);
        const auto count = reports.size();
        engine->seekNormalised (x);
        ASSERT_EQ (reports.size(), count + 1);
        EXPECT_NEAR (reports.back().position, expected, 1e-4f);
        EXPECT_NEAR (engine->normalisedPosition(), expected, 1e-4f);
        if (expected == 1.0f)
            EXPECT_EQ (engine->normalisedPosition(), 1.0f);
        EXPECT_FALSE (reports.back().playing);
    }
}

TEST_F (PreviewEngineTest, WithoutAFileSeekAndPauseSendNothing)
{
    engine->seekNormalised (0.5);
    engine->pause();
    EXPECT_TRUE (reports.empty());

    ASSERT_TRUE (engine->play (constant ("tone.wav", 0.5f), 0.0, false));
    engine->stop (true);
    EXPECT_EQ (engine->currentFile(), "");
    EXPECT_FALSE (reports.back().playing);
    EXPECT_EQ (reports.back().filePath, "");
    EXPECT_EQ (reports.back().position, 0.0f);
    EXPECT_EQ (reports.back().lengthSeconds, 0.0);
    const auto count = reports.size();
    engine->seekNormalised (0.5);
    EXPECT_EQ (reports.size(), count);
    EXPECT_EQ (engine->normalisedPosition(), 0.0f);
}

TEST_F (PreviewEngineTest, StopWithoutUnloadKeepsTheFileAndItsPosition)
{
    const auto f = constant ("tone.wav", 0.5f);
    loadPausedAt (f, 0.4);
    ASSERT_TRUE (engine->play (f, 0.0, false));
    engine->stop (false);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->currentFile(), f.getFullPathName());
    EXPECT_GE (engine->normalisedPosition(), 0.4f);
    EXPECT_EQ (reports.back().filePath, f.getFullPathName());
}

TEST_F (PreviewEngineTest, FilesThatCannotBePlayedLeaveEverythingAsItWas)
{
    const auto good = constant ("good.wav", 0.5f);
    temp.file ("garbage.wav").replaceWithText ("not audio, only text pretending to be a wave file");
    temp.file ("notes.txt").replaceWithText ("no format claims this");
    temp.file ("folder.wav").createDirectory();
    const juce::File bad[] = { temp.file ("missing.wav"), temp.file ("garbage.wav"), temp.file ("notes.txt"),
                               temp.file ("folder.wav"), juce::File() };

    ASSERT_TRUE (engine->play (good, 0.0, false));
    for (const auto& f : bad)
    {
        SCOPED_TRACE (f.getFullPathName());
        const auto count = reports.size();
        const auto before = engine->normalisedPosition();
        EXPECT_FALSE (engine->play (f, 0.0, false));
        EXPECT_FALSE (engine->switchTo (f, 0.0, false));
        EXPECT_EQ (reports.size(), count);
        EXPECT_EQ (engine->currentFile(), good.getFullPathName());
        EXPECT_TRUE (engine->isPlaying());
        EXPECT_GE (engine->normalisedPosition(), before);
    }
    EXPECT_NEAR (peakOfNextBlocks(), 0.5f, 1e-6f);
}

TEST_F (PreviewEngineTest, WithoutAWorkingDeviceNothingPlays)
{
    const auto f = constant ("tone.wav", 0.5f);
    SoftwareDeviceOptions none;
    none.hasDevice = false;
    SoftwareDeviceOptions failing;
    failing.openError = "device busy";
    for (const auto& options : { none, failing })
    {
        SCOPED_TRACE (options.openError);
        SoftwareDevice broken (options);
        reports.clear();
        auto e = makeEngine (broken);
        for (int attempt = 0; attempt < 2; ++attempt) // a failure is retried on the next call
        {
            EXPECT_FALSE (e->play (f, 0.0, false));
            EXPECT_FALSE (e->switchTo (f, 0.0, false));
        }
        EXPECT_EQ (e->currentFile(), "");
        EXPECT_FALSE (e->isPlaying());
        EXPECT_TRUE (reports.empty());
        EXPECT_EQ (broken.output->blocksPlayed(), 0);
    }
}

TEST_F (PreviewEngineTest, TheDeviceOpensOnTheFirstPlayOnly)
{
    runMessageLoopFor (50);
    EXPECT_FALSE (device.output->isRunning());
    EXPECT_EQ (device.output->blocksPlayed(), 0);
    ASSERT_TRUE (engine->play (constant ("tone.wav", 0.5f), 0.0, false));
    EXPECT_TRUE (device.output->isRunning());
}

TEST_F (PreviewEngineTest, AfterShutdownNothingPlaysAndNothingReports)
{
    const auto f = constant ("tone.wav", 0.5f);
    ASSERT_TRUE (engine->play (f, 0.0, false));
    playBlocks (4);
    engine->shutdown();
    const auto count = reports.size();
    EXPECT_FALSE (device.output->isRunning());
    EXPECT_EQ (engine->currentFile(), "");
    EXPECT_FALSE (engine->isPlaying());

    EXPECT_FALSE (engine->play (f, 0.0, false));
    EXPECT_FALSE (engine->switchTo (f, 0.0, false));
    engine->seekNormalised (0.5);
    engine->pause();
    engine->stop (true);
    engine->setTransportCallback ([this] (AudioPreviewEngine::Snapshot s) { reports.push_back (s); });
    engine->stop (false);
    runMessageLoopFor (3 * AudioPreviewEngine::timerIntervalMs);
    EXPECT_EQ (reports.size(), count);
    EXPECT_FALSE (device.output->isRunning());
    engine->shutdown(); // twice is harmless
}

TEST_F (PreviewEngineTest, DefaultDeviceOnAMachineWithoutSoundCardRefusesToPlay)
{
    std::unique_ptr<juce::AudioIODeviceType> alsa (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    ASSERT_NE (alsa, nullptr);
    alsa->scanForDevices();
    if (! alsa->getDeviceNames (false).isEmpty())
        GTEST_SKIP() << "this machine has an audio output; the preview would be heard";

    AudioPreviewEngine platformDefault;
    int count = 0;
    platformDefault.setTransportCallback ([&count] (AudioPreviewEngine::Snapshot) { ++count; });
    EXPECT_FALSE (platformDefault.play (constant ("tone.wav", 0.5f), 0.0, false));
    EXPECT_FALSE (platformDefault.isPlaying());
    EXPECT_EQ (platformDefault.currentFile(), "");
    EXPECT_EQ (count, 0);
}
