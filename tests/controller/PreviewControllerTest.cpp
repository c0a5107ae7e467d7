#include "controller/PreviewController.h"
#include "support/MessageLoop.h"
#include "support/SoftwareAudioDevice.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;
constexpr double doubling = 6.0206; // +6.02 dB: twice the amplitude

/** How engine reports reach the controller. */
enum class Delivery
{
    direct,    // no post callback: applied at once
    messages,  // posted to the message loop
    held       // kept by the test until it runs them
};

class PreviewControllerTest : public ::testing::Test
{
protected:
    PreviewControllerTest()
    {
        add (constant ("analyzed.wav", 0.85f), EntryStatus::analyzed, doubling); // 0
        add (constant ("done.wav", 0.85f), EntryStatus::done, doubling);         // 1
        auto& silent = add (constant ("silent.wav", 0.0f), EntryStatus::skipped, 0.0); // 2
        silent.isSilentTrack = true;
        add (constant ("quiet.wav", 0.25f), EntryStatus::done, -doubling);       // 3
        add (constant ("short.wav", 0.5f, 0.25), EntryStatus::done, 0.0);        // 4
        make (Delivery::direct);
    }

    FileEntry& add (const juce::File& f, EntryStatus status, double gainDb)
    {
        FileEntry e;
        e.file = f;
        e.status = status;
        e.appliedGainDb = gainDb;
        entries.push_back (e);
        return entries.back();
    }

    juce::File constant (const juce::String& name, float value, double seconds = 2.0)
    {
        const auto frames = (int) std::lround (seconds * rate);
        const auto f = temp.file (name);
        EXPECT_TRUE (writeAudioFile (f, square (2, frames + 1, frames, value), rate, 32));
        return f;
    }

    void make (Delivery delivery, const SoftwareDevice& d)
    {
        preview.reset();
        transports.clear();
        PreviewController::Post post;
        if (delivery == Delivery::messages)
            post = [] (std::function<void()> f) { juce::MessageManager::callAsync (std::move (f)); };
        else if (delivery == Delivery::held)
            post = [this] (std::function<void()> f) { held.push_back (std::move (f)); };

        preview = std::make_unique<PreviewController> (
            [this] (const juce::String& id, FileEntry& out) {
                const auto index = id.getIntValue();
                if (id.isEmpty() || index < 0 || index >= (int) entries.size())
                    return false;
                out = entries[(size_t) index];
                return true;
            },
            [this] { return busy; },
            post,
            d.makeType());
        preview->onTransport = [this] (const PreviewTransportSnapshot& s) { transports.push_back (s); };
    }

    void make (Delivery delivery) { make (delivery, device); }

    void runHeld()
    {
        auto pending = std::move (held);
        held.clear();
        for (auto& f : pending)
            f();
    }

    /** The peak of what the device plays over the next few blocks. */
    float peakOfNextBlocks (int count = 8)
    {
        const auto& out = *device.output;
        EXPECT_TRUE (out.waitForBlocks (out.blocksPlayed(), 2)); // a block in flight may carry the old gain
        const auto from = out.framesPlayed();
        EXPECT_TRUE (out.waitForBlocks (out.blocksPlayed(), count));
        return out.peakFrom (from);
    }

    void playBlocks (int count) { ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), count)); }

    static PreviewTransportSnapshot idle() { return {}; }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    TempFolder temp;
    SoftwareDevice device;
    std::vector<FileEntry> entries;
    bool busy = false;
    std::vector<std::function<void()>> held;
    std::vector<PreviewTransportSnapshot> transports;
    std::unique_ptr<PreviewController> preview;
};
} // namespace

TEST_F (PreviewControllerTest, LanesNormaliseToBeforeUnlessExactlyAfter)
{
    const std::pair<const char*, const char*> cases[] = { { "after", "after" },   { "before", "before" }, { "After", "before" },
                                                          { "AFTER", "before" },  { " after", "before" }, { "after ", "before" },
                                                          { "", "before" },       { "x", "before" } };
    for (const auto& [requested, lane] : cases)
        EXPECT_EQ (PreviewController::normaliseLane (requested), lane) << requested;
}

TEST_F (PreviewControllerTest, PlayAllowsALaneOnlyWhereItMakesSense)
{
    struct Case
    {
        const char* id;
        const char* lane;
        bool plays;
        const char* shownLane;
        float peak; // what the device plays: "after" doubles 0.85 to 1.7, clamped to 1.0
    };
    const Case cases[] = {
        { "0", "after", false, "", 0.0f },         // not done yet
        { "0", "before", true, "before", 0.85f },
        { "0", "After", true, "before", 0.85f },   // only exactly "after" is the after lane
        { "1", "after", true, "after", 1.0f },
        { "1", "before", true, "before", 0.85f },
        { "3", "after", true, "after", 0.125f },
        { "2", "before", false, "", 0.0f },        // silent
        { "2", "after", false, "", 0.0f },
        { "9", "before", false, "", 0.0f },        // no such entry
        { "", "before", false, "", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.lane);
        preview->stopPreview (true);
        transports.clear();
        ASSERT_EQ (preview->playPreview (c.id, c.lane), c.plays);
        if (! c.plays)
        {
            EXPECT_EQ (preview->snapshot(), idle());
            EXPECT_TRUE (transports.empty());
            if (device.output->isRunning()) // opened by an earlier case
                EXPECT_EQ (peakOfNextBlocks(), 0.0f);
            continue;
        }
        const auto s = preview->snapshot();
        EXPECT_EQ (s.id, c.id);
        EXPECT_EQ (s.lane, c.shownLane);
        EXPECT_TRUE (s.playing);
        ASSERT_FALSE (transports.empty());
        EXPECT_EQ (transports.back().id, c.id);
        EXPECT_NEAR (peakOfNextBlocks(), c.peak, 1e-4f);
    }
}

TEST_F (PreviewControllerTest, SwitchingTheLaneOfThePlayingEntryKeepsItsPosition)
{
    ASSERT_TRUE (preview->playPreview ("1", "before"));
    EXPECT_NEAR (peakOfNextBlocks(), 0.85f, 1e-6f);
    for (const auto* lane : { "after", "before", "after" })
    {
        SCOPED_TRACE (lane);
        const auto before = preview->snapshot().position;
        ASSERT_TRUE (preview->setPreviewLane ("1", lane));
        const auto s = preview->snapshot();
        EXPECT_EQ (s.lane, lane);
        EXPECT_TRUE (s.playing);
        EXPECT_GE (s.position, before);
        // Playback runs on at four times real time meanwhile; a loaded machine lets it run further.
        EXPECT_LT (s.position, before + 0.5f);
        EXPECT_NEAR (peakOfNextBlocks(), juce::String (lane) == "after" ? 1.0f : 0.85f, 1e-6f);
    }
    EXPECT_FALSE (preview->setPreviewLane ("0", "after")); // not done: refused, nothing changes
    EXPECT_EQ (preview->snapshot().id, "1");
    EXPECT_EQ (preview->snapshot().lane, "after");
}

TEST_F (PreviewControllerTest, WithLimitPeaksTheAfterLaneRunsTheLimiter)
{
    // Entry 1 doubled is 1.7: the limiter holds it under the -3 dB ceiling (a little under it where
    // the file's first step rings in the interpolation), where the clamp alone would hold it at full
    // scale; the "before" lane stays untouched.
    std::optional<double> ceiling = -3.0;
    preview->limitCeiling = [&ceiling] { return ceiling; };
    const float atCeiling = std::pow (10.0f, -3.0f / 20.0f);
    auto expectLimited = [&] {
        const auto peak = peakOfNextBlocks();
        EXPECT_LE (peak, atCeiling + 1e-5f);
        EXPECT_GT (peak, atCeiling - 0.1f);
    };
    ASSERT_TRUE (preview->playPreview ("1", "after"));
    expectLimited();
    ASSERT_TRUE (preview->setPreviewLane ("1", "before"));
    EXPECT_NEAR (peakOfNextBlocks(), 0.85f, 1e-6f);
    ASSERT_TRUE (preview->setPreviewLane ("1", "after"));
    expectLimited();

    ceiling.reset(); // limit peaks switched off: the batch changes, the lane follows
    preview->refreshLane();
    EXPECT_NEAR (peakOfNextBlocks(), 1.0f, 1e-6f);
}

TEST_F (PreviewControllerTest, SetLaneForAnotherEntryLoadsItAtTheStartInTheSamePlayState)
{
    for (const bool playing : { true, false })
    {
        SCOPED_TRACE (playing ? "playing" : "paused");
        ASSERT_TRUE (preview->playPreview ("1", "before"));
        // The engine's timer reports move the position shown.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return preview->snapshot().position > 0.05f; }, 5000));
        if (! playing)
            preview->pausePreview();

        ASSERT_TRUE (preview->setPreviewLane ("3", "after"));
        const auto s = preview->snapshot();
        EXPECT_EQ (s.id, "3");
        EXPECT_EQ (s.lane, "after");
        EXPECT_EQ (s.playing, playing);
        EXPECT_LT (s.position, 0.05f);
        if (playing)
            EXPECT_NEAR (peakOfNextBlocks(), 0.125f, 1e-6f);
        preview->stopPreview (true);
    }

    // From nothing loaded: the entry is loaded, paused at its start.
    ASSERT_TRUE (preview->setPreviewLane ("3", "before"));
    EXPECT_EQ (preview->snapshot(), (PreviewTransportSnapshot { "3", "before", false, 0.0f }));
}

TEST_F (PreviewControllerTest, SeekLoadsAnotherEntryInTheBeforeLaneAndKeepsTheLaneOfTheSameOne)
{
    ASSERT_TRUE (preview->seekPreview ("1", 0.5));
    EXPECT_EQ (preview->snapshot(), (PreviewTransportSnapshot { "1", "before", false, 0.5f }));
    ASSERT_TRUE (preview->setPreviewLane ("1", "after"));

    struct Case
    {
        const char* id;
        double position;
        const char* lane;
        float shown;
    };
    const Case cases[] = { { "1", 0.25, "after", 0.25f },  // the same entry keeps its lane
                           { "1", 1.5, "after", 1.0f },    // clamped by the engine
                           { "3", 0.5, "before", 0.5f },   // another entry: before
                           { "3", -1.0, "before", 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.position);
        ASSERT_TRUE (preview->seekPreview (c.id, c.position));
        const auto s = preview->snapshot();
        EXPECT_EQ (s.id, c.id);
        EXPECT_EQ (s.lane, c.lane);
        EXPECT_FALSE (s.playing);
        EXPECT_NEAR (s.position, c.shown, 1e-4f);
    }

    // The same entry in "after" that is no longer done falls back to "before".
    ASSERT_TRUE (preview->setPreviewLane ("3", "after"));
    entries[3].status = EntryStatus::analyzed;
    ASSERT_TRUE (preview->seekPreview ("3", 0.5));
    EXPECT_EQ (preview->snapshot().lane, "before");
}

TEST_F (PreviewControllerTest, SeekWhilePlayingGoesOnPlaying)
{
    ASSERT_TRUE (preview->playPreview ("1", "before"));
    ASSERT_TRUE (preview->seekPreview ("1", 0.5));
    const auto s = preview->snapshot();
    EXPECT_TRUE (s.playing);
    EXPECT_GE (s.position, 0.5f);
    EXPECT_LT (s.position, 0.6f);
}

TEST_F (PreviewControllerTest, RefusalsLeaveTheStateAsItWas)
{
    temp.file ("garbage.wav").replaceWithText ("not audio at all");
    add (temp.file ("garbage.wav"), EntryStatus::done, 0.0); // 5
    add (temp.file ("gone.wav"), EntryStatus::done, 0.0);    // 6
    ASSERT_TRUE (preview->playPreview ("1", "after"));
    const auto playingState = preview->snapshot();
    transports.clear();

    const std::function<bool()> refusals[] = {
        [&] { return preview->playPreview ("5", "before"); },   // unreadable
        [&] { return preview->playPreview ("6", "before"); },   // missing
        [&] { return preview->playPreview ("2", "before"); },   // silent
        [&] { return preview->playPreview ("0", "after"); },    // not done
        [&] { return preview->playPreview ("7", "before"); },   // no entry
        [&] { return preview->seekPreview ("2", 0.5); },
        [&] { return preview->seekPreview ("5", 0.5); },
        [&] { return preview->seekPreview ("7", 0.5); },
        [&] { return preview->setPreviewLane ("0", "after"); },
        [&] { return preview->setPreviewLane ("6", "before"); },
        [&] { return preview->setPreviewLane ("2", "before"); },
    };
    for (size_t i = 0; i < std::size (refusals); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FALSE (refusals[i]());
        const auto s = preview->snapshot();
        EXPECT_EQ (s.id, playingState.id);
        EXPECT_EQ (s.lane, playingState.lane);
        EXPECT_TRUE (s.playing);
    }
    EXPECT_TRUE (transports.empty());
    EXPECT_NEAR (peakOfNextBlocks(), 1.0f, 1e-6f); // still the "after" lane of entry 1
}

TEST_F (PreviewControllerTest, WhileBusyOnlyLanePauseAndStopWork)
{
    ASSERT_TRUE (preview->playPreview ("1", "before"));
    busy = true;
    EXPECT_FALSE (preview->playPreview ("3", "before"));
    EXPECT_FALSE (preview->seekPreview ("1", 0.0));
    EXPECT_EQ (preview->snapshot().id, "1");
    EXPECT_TRUE (preview->snapshot().playing);

    ASSERT_TRUE (preview->setPreviewLane ("1", "after"));
    EXPECT_EQ (preview->snapshot().lane, "after");
    ASSERT_TRUE (preview->pausePreview());
    EXPECT_FALSE (preview->snapshot().playing);
    ASSERT_TRUE (preview->stopPreview (true));
    EXPECT_EQ (preview->snapshot(), idle());
    EXPECT_EQ (transports.back(), idle());
}

TEST_F (PreviewControllerTest, PauseAndStopKeepOrClearWhatIsLoaded)
{
    ASSERT_TRUE (preview->seekPreview ("3", 0.4));
    ASSERT_TRUE (preview->setPreviewLane ("3", "after"));
    ASSERT_TRUE (preview->playPreview ("3", "after"));
    playBlocks (10);

    ASSERT_TRUE (preview->pausePreview());
    auto s = preview->snapshot();
    EXPECT_EQ (s.id, "3");
    EXPECT_EQ (s.lane, "after");
    EXPECT_FALSE (s.playing);
    EXPECT_GT (s.position, 0.4f);
    EXPECT_EQ (transports.back(), s);
    EXPECT_TRUE (preview->pausePreview()); // paused already: still true, nothing moves
    EXPECT_EQ (preview->snapshot(), s);

    ASSERT_TRUE (preview->stopPreview (false));
    EXPECT_EQ (preview->snapshot(), s);
    ASSERT_TRUE (preview->stopPreview (true));
    EXPECT_EQ (preview->snapshot(), idle());
    EXPECT_EQ (transports.back(), idle());
    ASSERT_TRUE (preview->stopPreview (true)); // nothing loaded: still true
}

TEST_F (PreviewControllerTest, TheEndIsShownExactlyAtOneAndPlayingAgainStartsOver)
{
    for (const auto delivery : { Delivery::direct, Delivery::messages })
    {
        SCOPED_TRACE (delivery == Delivery::direct ? "direct" : "posted");
        make (delivery);
        ASSERT_TRUE (preview->playPreview ("4", "after"));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! preview->snapshot().playing; }, 5000));
        runMessageLoopFor (2 * AudioPreviewEngine::timerIntervalMs); // the engine's last reports
        EXPECT_EQ (preview->snapshot(), (PreviewTransportSnapshot { "4", "after", false, 1.0f }));
        EXPECT_EQ (transports.back().position, 1.0f);
        EXPECT_FALSE (transports.back().playing);

        ASSERT_TRUE (preview->playPreview ("4", "after"));
        EXPECT_TRUE (preview->snapshot().playing);
        EXPECT_LT (preview->snapshot().position, 0.2f);
        preview->stopPreview (true);
    }
}

TEST_F (PreviewControllerTest, EngineReportsArriveOnlyThroughPost)
{
    make (Delivery::held);
    ASSERT_TRUE (preview->playPreview ("1", "before"));
    ASSERT_FALSE (held.empty()); // the engine's own report of the start
    playBlocks (20);
    ASSERT_TRUE (preview->pausePreview());
    const auto paused = preview->snapshot();
    transports.clear();

    // Reports from the engine change position and playing only when the posted calls run.
    runMessageLoopFor (2 * AudioPreviewEngine::timerIntervalMs);
    EXPECT_EQ (preview->snapshot(), paused);
    runHeld();
    ASSERT_FALSE (transports.empty());
    EXPECT_EQ (preview->snapshot().id, "1");
    EXPECT_FALSE (preview->snapshot().playing); // the last report is the pause

    // Posted calls that run after the controller is gone do nothing.
    ASSERT_TRUE (preview->playPreview ("1", "before"));
    ASSERT_FALSE (held.empty());
    preview.reset();
    transports.clear();
    runHeld();
    EXPECT_TRUE (transports.empty());
}

TEST_F (PreviewControllerTest, WithoutAWorkingDeviceNothingPlaysAndNothingIsShown)
{
    SoftwareDeviceOptions failing;
    failing.openError = "device busy";
    SoftwareDevice broken (failing);
    make (Delivery::direct, broken);
    EXPECT_FALSE (preview->playPreview ("1", "before"));
    EXPECT_FALSE (preview->seekPreview ("1", 0.5));
    EXPECT_FALSE (preview->setPreviewLane ("1", "before"));
    EXPECT_EQ (preview->snapshot(), idle());
    EXPECT_TRUE (transports.empty());
}

TEST_F (PreviewControllerTest, AfterShutdownNothingPlaysAndNothingIsReported)
{
    ASSERT_TRUE (preview->playPreview ("1", "before"));
    preview->shutdown();
    EXPECT_EQ (preview->snapshot(), idle());
    EXPECT_FALSE (device.output->isRunning());
    transports.clear();

    EXPECT_FALSE (preview->playPreview ("1", "before"));
    EXPECT_FALSE (preview->seekPreview ("1", 0.5));
    EXPECT_FALSE (preview->setPreviewLane ("3", "before"));
    runMessageLoopFor (3 * AudioPreviewEngine::timerIntervalMs);
    EXPECT_TRUE (transports.empty());
    EXPECT_FALSE (preview->onTransport);
}

TEST_F (PreviewControllerTest, AfterTheBatchChangesTheAuditionFollowsItsEntry)
{
    struct Case
    {
        const char* name;
        const char* lane;                 // played before the change
        std::function<void (FileEntry&)> change;
        PreviewTransportSnapshot expected; // position not compared
        float peakAfter;                  // what the device plays then
    };
    const Case cases[] = {
        { "re-planned: after withdrawn, before goes on", "after",
          [] (FileEntry& e) { e.status = EntryStatus::analyzed; e.appliedGainDb = 2.0; }, { "1", "before", true, 0 }, 0.85f },
        { "still done: after with the new gain", "after", [] (FileEntry& e) { e.appliedGainDb = -doubling; },
          { "1", "after", true, 0 }, 0.425f },
        { "before stays before", "before", [] (FileEntry& e) { e.status = EntryStatus::pending; }, { "1", "before", true, 0 }, 0.85f },
        { "now silent: stopped and unloaded", "after", [] (FileEntry& e) { e.isSilentTrack = true; }, idle(), 0.0f },
        { "another file at that index: stopped", "before", [this] (FileEntry& e) { e.file = entries[3].file; }, idle(), 0.0f },
    };
    const auto original = entries[1];
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        entries[1] = original;
        ASSERT_TRUE (preview->playPreview ("1", c.lane));
        playBlocks (4);
        const auto before = preview->snapshot();
        transports.clear();

        c.change (entries[1]);
        preview->refreshLane();

        auto s = preview->snapshot();
        EXPECT_EQ (s.id, c.expected.id);
        EXPECT_EQ (s.lane, c.expected.lane);
        EXPECT_EQ (s.playing, c.expected.playing);
        if (c.expected.playing)
        {
            EXPECT_GE (s.position, before.position); // the same place, not the start
            EXPECT_LT (s.position, before.position + 0.1f);
        }
        // The page hears of a lane that changed or a stop; a gain within the lane needs no word.
        EXPECT_EQ (transports.empty(), s.lane == c.lane && s.id == "1") << transports.size();
        EXPECT_NEAR (peakOfNextBlocks(), c.peakAfter, 1e-6f);
        preview->stopPreview (true);
    }
}
