// The batch-wide commands and the job machinery: the busy window, cancel, clear, the idle summary,
// and the results dropped once the controller is gone.

#include "AppControllerFixture.h"

#include <cmath>

namespace
{
using Events = std::vector<std::string>;

class AppControllerJobsTest : public AppControllerFixture
{
protected:
    /** Files that take the workers a while, so that a test can act in the middle of a job. */
    juce::StringArray longTones (int count)
    {
        juce::StringArray paths;
        for (int i = 0; i < count; ++i)
            paths.add (tone ("long" + juce::String (i) + ".wav", 0.2, 6.0).getFullPathName());
        return paths;
    }

    /** What a job cancelled from a progress report leaves: the batch at the cancel and right after it,
        and whether the controller was busy at each state notification from the cancel on. */
    struct Cancelled
    {
        std::vector<FileEntry> atCancel, afterCancel;
        std::vector<bool> busyAtState;
    };

    Cancelled cancelWhen (const std::function<void()>& start, const std::function<bool (const std::vector<FileEntry>&)>& now)
    {
        Cancelled c;
        events.onEvent = [&] (const std::string& word) {
            if (! c.atCancel.empty() && word == "state")
                c.busyAtState.push_back (controller->isBusy());
            if (! c.atCancel.empty() || word != "progress" || ! now (entries()))
                return;
            c.atCancel = entries();
            controller->cancelJob();
            c.afterCancel = entries();
        };
        start();
        EXPECT_TRUE (waitIdle());
        runMessageLoopFor (100); // late results of the cancelled job, if any, arrive and are dropped
        events.onEvent = nullptr;
        return c;
    }

    static long countWith (const std::vector<FileEntry>& batch, EntryStatus status)
    {
        return std::count_if (batch.begin(), batch.end(), [status] (const FileEntry& e) { return e.status == status; });
    }

    int countOf (EntryStatus status) const
    {
        const auto s = statuses();
        return (int) std::count (s.begin(), s.end(), status);
    }
};
} // namespace

TEST_F (AppControllerJobsTest, AnalyseOnAnEmptyBatchDoesNothing)
{
    makeController();
    events.clear();
    controller->analyzeAll();
    EXPECT_TRUE (events.events.empty());
    EXPECT_FALSE (controller->isBusy());
    EXPECT_EQ (controller->jobKind(), JobKind::none);
    runMessageLoopFor (50);
    EXPECT_TRUE (events.events.empty());
}

TEST_F (AppControllerJobsTest, ABusyIndicatorShownForAtLeastTheMinimumTreatsCommandsAsBusy)
{
    struct Case
    {
        double jobMs;        // how long the job took by the controller's clock
        bool busyAfterJob;   // still busy when the job's end has been handled
    };
    const auto a = tone ("a.wav");
    const auto b = temp.file ("elsewhere/b.wav");
    ASSERT_TRUE (writeAudioFile (b, sine (2, rate, 0.5, 500.0, 0.2), rate));
    for (const auto& c : { Case { 100.0, true }, Case { 200.0, true }, Case { 300.0, false }, Case { 400.0, false } })
    {
        SCOPED_TRACE (c.jobMs);
        controller.reset();
        settingsFolder().deleteRecursively();
        makeController();
        importAndWait ({ a.getFullPathName() });
        ASSERT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::analyzed }));

        // The clock stands still at the start and has moved on by jobMs at the end.
        clockStepMs = 0.0;
        clockMs = 10000.0;
        events.clear();
        controller->analyzeAll();
        clockMs += c.jobMs;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return controller->jobKind() == JobKind::none; }, 20000));
        EXPECT_EQ (controller->isBusy(), c.busyAfterJob);
        if (! c.busyAfterJob)
        {
            EXPECT_EQ (events.ordered(), (Events { "busy:1", "state", "busy:0", "state" }));
            clockStepMs = 1000.0;
            continue;
        }

        // The runner is idle, yet every command meets a busy controller.
        const auto before = entries();
        events.clear();
        controller->analyzeAll();
        controller->importPaths ({ b.getFullPathName() });
        controller->clearBatch();
        controller->setTargetLevel (-230);
        controller->setEntryOffset (0, 3.0f);
        EXPECT_TRUE (events.events.empty());
        controller->previewProcess();
        controller->exportAll();
        EXPECT_EQ (events.events, (Events { "state", "state" }));
        EXPECT_EQ (controller->jobKind(), JobKind::none);
        EXPECT_EQ (entries().size(), before.size());
        EXPECT_EQ (entries()[0].userOffsetDb, 0.0);
        EXPECT_EQ (controller->settings().targetRmsDbfs, -18.0f);

        // ... until the indicator goes off by itself when the rest of the minimum has passed.
        clockMs += AppController::minimumBusyMs - c.jobMs;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! controller->isBusy(); }, 5000));
        EXPECT_EQ (events.events.back(), "busy:0");
        clockStepMs = 1000.0;
    }
}

TEST_F (AppControllerJobsTest, WithoutAMinimumBusyEndsWithTheJobItself)
{
    // The command line's controller: a job that took no time on the clock ends busy at its end, so
    // the next command is taken at once.
    minimumBusyMs = 0;
    const auto a = tone ("a.wav");
    makeController();
    importAndWait ({ a.getFullPathName() });
    clockStepMs = 0.0;
    events.clear();
    controller->analyzeAll();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return controller->jobKind() == JobKind::none; }, 20000));
    EXPECT_FALSE (controller->isBusy());
    EXPECT_EQ (events.ordered(), (Events { "busy:1", "state", "busy:0", "state" }));
    controller->previewProcess();
    EXPECT_TRUE (controller->isBusy());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! controller->isBusy(); }, 20000));
    EXPECT_TRUE (controller->isExportReady());
    clockStepMs = 1000.0;
}

TEST_F (AppControllerJobsTest, WithTheRealClockAQuickJobStaysBusyForTheMinimum)
{
    realClock = true;
    tone ("a.wav");
    makeController();
    importAndWait ({ music().getFullPathName() });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    controller->analyzeAll(); // nothing pending: the job ends almost at once
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! controller->isBusy(); }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, AppController::minimumBusyMs - 5.0);
    EXPECT_EQ (events.events.back(), "busy:0");
}

TEST_F (AppControllerJobsTest, CancelDuringAnalysisKeepsWhatWasStoredAndLeavesTheRestPending)
{
    const auto paths = longTones (6);
    makeController();
    int cancelledAt = -1;
    events.onEvent = [&] (const std::string& word) {
        if (cancelledAt < 0 && word.rfind ("entry:", 0) == 0)
        {
            cancelledAt = std::stoi (word.substr (6));
            controller->cancelJob();
        }
    };
    controller->importPaths (paths);
    ASSERT_TRUE (waitIdle());
    ASSERT_GE (cancelledAt, 0);
    runMessageLoopFor (100); // late results of the cancelled job, if any, arrive and are dropped

    const auto batch = entries();
    ASSERT_EQ (batch.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (batch[(size_t) i].status, i == cancelledAt ? EntryStatus::analyzed : EntryStatus::pending) << i;
    EXPECT_EQ (events.count ("entry:" + std::to_string (cancelledAt)), 1);
    EXPECT_EQ ((int) events.entryTotals.size(), 1);
    EXPECT_EQ (controller->statusText(), "Cancelled");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::warning);
    EXPECT_EQ (controller->progressTotal(), 0);
    EXPECT_FALSE (controller->isCancellable());

    // The next analysis measures the rest.
    controller->analyzeAll();
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (countOf (EntryStatus::analyzed), 6);
}

TEST_F (AppControllerJobsTest, CancelDuringExportReturnsEntriesInProgressAndKeepsFinishedOnes)
{
    const auto paths = longTones (4);
    makeController();
    importAndWait (paths);
    previewAndWait();
    ASSERT_TRUE (controller->isExportReady());

    // Cancelled as soon as one file is written and another one is being written.
    const auto beforeExport = entries();
    const auto [atCancel, afterCancel, busyAtState] = cancelWhen ([&] { controller->exportAll(); }, [] (const auto& now) {
        const auto written = std::count_if (now.begin(), now.end(), [] (const FileEntry& e) {
            return e.status == EntryStatus::done && e.outputPath.isNotEmpty();
        });
        return written >= 1 && countWith (now, EntryStatus::processing) >= 1;
    });
    ASSERT_FALSE (atCancel.empty());

    const auto after = entries();
    for (size_t i = 0; i < after.size(); ++i)
    {
        SCOPED_TRACE (i);
        if (atCancel[i].status == EntryStatus::processing)
        {
            // Back to what the preview left: done, with its verdict's message.
            EXPECT_EQ (after[i].status, beforeExport[i].status);
            EXPECT_EQ (after[i].statusMessage, beforeExport[i].statusMessage);
        }
        else
        {
            // Written ones stay done; those not reached yet keep what the preview left.
            EXPECT_EQ (after[i].status, atCancel[i].status);
            EXPECT_EQ (after[i].outputPath, atCancel[i].outputPath);
        }
        // Late outcomes of the cancelled job were dropped.
        EXPECT_EQ (after[i].status, afterCancel[i].status);
        EXPECT_EQ (after[i].outputPath, afterCancel[i].outputPath);
    }
    EXPECT_EQ (controller->statusText(), "Cancelled");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::warning);
    EXPECT_EQ (controller->jobKind(), JobKind::none);
    EXPECT_FALSE (controller->lastExport().present); // the cancelled export's end was dropped
    // The runner stops after the cancel has notified; the stale job's end is the notification
    // that tells the page the batch is no longer busy.
    ASSERT_FALSE (busyAtState.empty());
    EXPECT_FALSE (busyAtState.back());
    if (busyAtState.front())
        EXPECT_GE (busyAtState.size(), 2u);
}

TEST_F (AppControllerJobsTest, CancelDuringPreviewProcessReturnsEntriesInProgressToWhatTheyShowed)
{
    juce::StringArray paths;
    for (int i = 0; i < 4; ++i) // each needs more gain than allowed: a clamped plan and a warning
        paths.add (tone ("quiet" + juce::String (i) + ".wav", 0.003, 6.0).getFullPathName());
    makeController();
    importAndWait (paths);
    const auto planned = entries();
    ASSERT_EQ (planned[0].status, EntryStatus::warning);
    ASSERT_EQ (planned[0].statusMessage, "Gain clamped");

    const auto atCancel = cancelWhen ([&] { controller->previewProcess(); },
                                      [] (const auto& now) { return countWith (now, EntryStatus::processing) >= 1; })
                              .atCancel;
    ASSERT_FALSE (atCancel.empty());

    const auto after = entries();
    for (size_t i = 0; i < after.size(); ++i)
    {
        SCOPED_TRACE (i);
        if (atCancel[i].status == EntryStatus::processing)
        {
            EXPECT_EQ (after[i].status, EntryStatus::warning);
            EXPECT_EQ (after[i].statusMessage, "Gain clamped");
        }
        else
        {
            EXPECT_EQ (after[i].status, atCancel[i].status);
        }
    }
    EXPECT_EQ (controller->statusText(), "Cancelled");
}

TEST_F (AppControllerJobsTest, WhatACancelledAnalysisKeepsIsPlannedAsAFinishedOneWouldPlanIt)
{
    // a.wav carries an offset, b.wav is excluded, c.wav is plain; all in one folder (one group).
    const juce::StringArray paths { tone ("a.wav", 0.25).getFullPathName(), tone ("b.wav", 0.1).getFullPathName(),
                                    tone ("c.wav", 0.05).getFullPathName() };
    for (const bool group : { false, true })
    {
        SCOPED_TRACE (group ? "group" : "track");
        makeController();
        importAndWait (paths);
        controller->setGainMode (group);
        controller->setEntryOffset (0, 3.0f);
        controller->setEntryExcluded (1, true);

        // A new target leaves every entry to be measured again; cancelled once all three are stored.
        controller->setTargetLevel (-200);
        int stored = 0;
        events.onEvent = [&] (const std::string& word) {
            if (word.rfind ("entry:", 0) == 0 && ++stored == 3)
                controller->cancelJob();
        };
        controller->analyzeAll();
        ASSERT_TRUE (waitIdle());
        events.onEvent = nullptr;
        ASSERT_EQ (stored, 3);
        ASSERT_EQ (controller->statusText(), "Cancelled");
        const auto kept = entries();

        // The same batch measured to the end.
        controller->setTargetLevel (-190);
        controller->setTargetLevel (-200);
        controller->analyzeAll();
        ASSERT_TRUE (waitIdle());
        const auto finished = entries();

        for (size_t i = 0; i < kept.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (kept[i].status, finished[i].status);
            EXPECT_EQ (kept[i].statusMessage, finished[i].statusMessage);
            EXPECT_NEAR (kept[i].appliedGainDb, finished[i].appliedGainDb, 1e-9);
            EXPECT_NEAR (kept[i].groupLevelDb, finished[i].groupLevelDb, 1e-9);
        }
        EXPECT_EQ (kept[1].status, EntryStatus::skipped);
        EXPECT_NEAR (kept[0].appliedGainDb - kept[2].appliedGainDb,
                     group ? 3.0 : 3.0 + kept[2].measuredLevelDb - kept[0].measuredLevelDb, 0.01);

        // And what the check then renders is what the plan says: the excluded file not at all.
        previewAndWait();
        const auto rendered = entries();
        EXPECT_EQ (rendered[0].status, EntryStatus::done);
        EXPECT_EQ (rendered[1].status, EntryStatus::skipped);
        EXPECT_FALSE (rendered[1].processed.ok);
        EXPECT_NEAR (rendered[0].processed.levelDb, kept[0].measuredLevelDb + kept[0].appliedGainDb, 0.1);
        controller->removeListener (&events);
        controller->shutdown();
        controller.reset();
    }
}

TEST_F (AppControllerJobsTest, IdleSummaryCountsSilentTracksAndWarningsAsAnalysed)
{
    tone ("a.wav");
    tone ("b.wav", 0.2);
    tone ("c.wav", 0.003);  // needs more gain than allowed: a clamped plan
    silentFile ("d.wav");
    const auto broken = tone ("e.wav");
    makeController();
    importAndWait ({ music().getChildFile ("a.wav").getFullPathName(), music().getChildFile ("b.wav").getFullPathName(),
                     music().getChildFile ("c.wav").getFullPathName(), music().getChildFile ("d.wav").getFullPathName(),
                     broken.getFullPathName() });
    EXPECT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::analyzed, EntryStatus::analyzed, EntryStatus::warning,
                                                       EntryStatus::skipped, EntryStatus::analyzed }));
    EXPECT_EQ (controller->statusText(), "5 files, analyzed 5, warnings 1, checked 0");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);

    // The broken file fails its render; a re-plan brings the rendered ones back to analysed.
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    previewAndWait();
    EXPECT_EQ (entries()[4].status, EntryStatus::failed);
    controller->setEntryOffset (0, 0.5f);
    EXPECT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::analyzed, EntryStatus::analyzed, EntryStatus::warning,
                                                       EntryStatus::skipped, EntryStatus::failed }));
    EXPECT_EQ (controller->statusText(), "5 files, analyzed 4, warnings 1, checked 0, failed 1");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::error);
}

TEST_F (AppControllerJobsTest, ClearEmptiesTheBatchAndItsRootButNotWhileBusy)
{
    makeController();
    importAndWait ({ tone ("a.wav").getFullPathName() });
    previewAndWait();
    ASSERT_TRUE (controller->isExportReady());

    controller->importPaths ({ tone ("b.wav").getFullPathName() });
    controller->clearBatch(); // busy: ignored
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (entries().size(), 2u);

    // An audition in progress is stopped and unloaded with the batch.
    ASSERT_TRUE (controller->previewController().playPreview ("0", "before"));
    ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 4));
    ASSERT_GT (device.output->peakFrom (0), 0.1f);
    events.clear();
    controller->clearBatch();
    EXPECT_EQ (events.ordered(), (Events { "state" }));
    EXPECT_EQ (events.count ("transport"), 1);
    // A block in flight may still carry the tone; after it the device plays nothing, or silence.
    device.output->waitForBlocks (device.output->blocksPlayed(), 2, 500);
    const auto cleared = device.output->framesPlayed();
    device.output->waitForBlocks (device.output->blocksPlayed(), 4, 500);
    EXPECT_EQ (device.output->peakFrom (cleared), 0.0f);
    EXPECT_FALSE (controller->previewController().seekPreview ("0", 0.5)); // nothing left to load
    EXPECT_FALSE (controller->hasBatch());
    EXPECT_TRUE (controller->batchRoot().isEmpty());
    EXPECT_FALSE (controller->isExportReady());
    EXPECT_EQ (controller->statusText(), "Drop audio to start");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);
    EXPECT_EQ (controller->previewController().snapshot(), PreviewTransportSnapshot {});
}

TEST_F (AppControllerJobsTest, EntryLookupIsStrict)
{
    makeController();
    importAndWait ({ tone ("a.wav").getFullPathName(), tone ("b.wav").getFullPathName(), tone ("c.wav").getFullPathName(),
                     tone ("d.wav").getFullPathName() });
    const std::pair<const char*, int> cases[] = { { "3", 3 },  { "0", 0 },   { "3 ", 3 },  { " 3", 3 }, { "03", -1 },
                                                  { "3a", -1 }, { "4", -1 },  { "-1", -1 }, { "", -1 },  { "+1", -1 },
                                                  { "-0", -1 }, { "99999999999", -1 } };
    const auto batch = entries();
    for (const auto& [id, index] : cases)
    {
        SCOPED_TRACE (id);
        FileEntry found;
        ASSERT_EQ (controller->findEntryById (id, found), index >= 0);
        if (index >= 0)
            EXPECT_EQ (found.file, batch[(size_t) index].file);
    }
}

TEST_F (AppControllerJobsTest, ResultsArrivingAfterShutdownChangeNothing)
{
    const auto paths = longTones (4);
    makeController();
    importAndWait ({ paths[0] });
    controller->setTargetLevel (-200); // pending again, to be measured by the next analysis
    controller->analyzeAll();
    ASSERT_TRUE (controller->isBusy());
    controller->shutdown();
    events.clear();
    runMessageLoopFor (500); // the cancelled job ends and posts its end
    EXPECT_TRUE (events.events.empty());
    EXPECT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::pending }));
    EXPECT_EQ (controller->jobKind(), JobKind::analyze); // the job's end never reached the controller
}

TEST_F (AppControllerJobsTest, AControllerDestroyedMidJobIsNeverCalledBack)
{
    const auto paths = longTones (4);
    for (const bool exportJob : { false, true })
    {
        SCOPED_TRACE (exportJob ? "export" : "import");
        makeController();
        if (exportJob)
        {
            importAndWait (paths);
            previewAndWait();
            controller->exportAll();
            runMessageLoopUntil ([&] { return controller->progressDone() > 0; }, 20000);
        }
        else
        {
            controller->importPaths (paths);
            runMessageLoopUntil ([&] { return controller->jobKind() == JobKind::analyze; }, 20000);
        }
        const auto written = [&] {
            juce::StringArray paths;
            for (const auto& f : music().findChildFiles (juce::File::findFiles, true, "*.wav"))
                paths.add (f.getFullPathName());
            paths.sort (false);
            return paths;
        };
        controller.reset(); // with results of the running job still on their way
        const auto eventsBefore = events.events.size();
        const auto filesBefore = written();
        runMessageLoopFor (300);
        // The job was stopped and joined by the destruction, and no posted result reached anyone
        // (the sanitizer builds also report any use of the destroyed controller).
        EXPECT_EQ (events.events.size(), eventsBefore);
        EXPECT_EQ (written(), filesBefore);
    }
}

// With the threshold at or below -100 dBFS every sample is active; a file of zeros and a tone
// whose RMS lies under the no-level line (-99.5 dBFS) have no level. Both are silent tracks: no
// gain, never rendered, never exported, and no failure anywhere.
TEST_F (AppControllerJobsTest, NoLevelInRmsModeIsSilenceAtTheLowestThresholds)
{
    for (const float threshold : { -100.0f, -120.0f })
    {
        SCOPED_TRACE (threshold);
        music().deleteRecursively();
        tone ("a.wav");
        silentFile ("zeros.wav");
        tone ("faint.wav", std::sqrt (2.0) * std::pow (10.0, -99.5 / 20.0));
        initialSettings.targetMode = TargetMode::rms;
        initialSettings.silenceThresholdDbfs = threshold;
        initialSettings.exportVerify = AppSettings::verifyMeasure;
        makeController();
        importAndWait ({ music().getFullPathName() });
        auto batch = entries();
        ASSERT_EQ (batch.size(), 3u);
        for (const auto index : { 1, 2 })
        {
            const auto& e = batch[(size_t) index];
            SCOPED_TRACE (e.relativePath);
            EXPECT_EQ (e.status, EntryStatus::skipped);
            EXPECT_TRUE (e.isSilentTrack);
            EXPECT_EQ (e.statusMessage, "Silent track");
            EXPECT_EQ (e.appliedGainDb, 0.0);
        }

        previewAndWait();
        batch = entries();
        EXPECT_TRUE (batch[0].processed.ok);
        for (const auto index : { 1, 2 })
        {
            EXPECT_FALSE (batch[(size_t) index].processed.ok) << batch[(size_t) index].relativePath;
            EXPECT_EQ (batch[(size_t) index].status, EntryStatus::skipped);
        }

        exportAndWait();
        const auto summary = controller->lastExport();
        EXPECT_TRUE (summary.present);
        EXPECT_EQ (summary.exported, 1);
        EXPECT_EQ (summary.failed, 0);
        EXPECT_FALSE (controller->statusText().contains ("failed")) << controller->statusText();
        EXPECT_NE (controller->statusLevel(), StatusLevel::error);
        for (const auto& e : entries())
            EXPECT_NE (e.status, EntryStatus::failed) << e.relativePath;

        controller->removeListener (&events);
        controller->shutdown();
        controller.reset();
    }
}
