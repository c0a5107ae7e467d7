/*
 * Runs the background runner's import, analysis, preview processing and export on generated tones
 * and checks results, threads, cancelling and teardown. A test starts a job with callbacks that
 * fill local variables, pumps the message loop until the finish callback has run, and then judges
 * what came back. Callbacks for single entries come from worker threads, so what they share needs
 * a lock or an atomic; the finish callback comes on the message thread, so plain locals do. An
 * export starts from entries that went through analysis and preview processing and were set back
 * to analyzed.
 */
#include "analysis/Analysis.h"
#include "jobs/BackgroundJobRunner.h"
#include "jobs/WorkerPriority.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
class BackgroundJobRunnerTest : public ::testing::Test
{
protected:
    // Does not create the file, so a test can name one that is missing. The relative path equals
    // the name, including any subfolder.
    FileEntry entryFor (const juce::String& name, EntryStatus status = EntryStatus::pending) const
    {
        FileEntry e;
        e.file = temp.file (name);
        e.relativePath = name;
        e.status = status;
        return e;
    }

    // Writes a mono 48 kHz tone of the given level and length.
    void writeTone (const juce::String& name, double amplitude, double seconds = 1.0) const
    {
        // A mono 1 kHz tone of amplitude 0.1 measures about -23 LUFS, which is the target in
        // lufsSettings(). Half of that, 0.05, is 6.02 dB lower at about -29.02. The expected gains
        // of 0 and 6.02 dB below come from these two levels. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE (writeAudioFile (temp.file (name), sine (1, 48000, seconds, 1000.0, amplitude), 48000, 24));
    }

    static AppSettings lufsSettings()
    {
        AppSettings s;
        s.targetMode = TargetMode::lufs;
        s.targetLufs = -23.0f;
        // With the ceiling off, peaks cannot hold the gain back, so it is simply target minus
        // level: -23 - (-29.02) = 6.02 dB.
        s.enforcePeakCeiling = false;
        return s;
    }

    // Sets up the message manager that delivers the finish callbacks. Declared first, so it is
    // destroyed after the temporary folder.
    juce::ScopedJuceInitialiser_GUI juce;
    TempFolder temp;
};

// Records every callback with the thread it ran on.
struct Calls
{
    // Guards the lists while a job runs. The tests read them without it once the finish callback
    // has arrived.
    std::mutex lock;
    std::vector<int> analyzedIndices;
    std::vector<int> progressDone;
    std::set<std::thread::id> callbackThreads;
    std::vector<BackgroundJobRunner::EntryOutcome> outcomes;
    // Filled in step with outcomes: the same position in both belongs to the same callback.
    std::vector<int> outcomeDone;

    // Takes the lock itself, and the mutex is not recursive, so a caller must not hold it already.
    // The list has to be a member of this object, or the lock does not protect it.
    void note (std::vector<int>& list, int value)
    {
        const std::lock_guard<std::mutex> guard (lock);
        list.push_back (value);
        callbackThreads.insert (std::this_thread::get_id());
    }
};
} // namespace

TEST_F (BackgroundJobRunnerTest, AnalysisMeasuresPendingEntriesAndCountsEveryEntry)
{
    writeTone ("a.wav", 0.1);
    writeTone ("b.wav", 0.05);
    writeTone ("done.wav", 0.1);
    writeTone ("back.wav", 0.1);
    writeTone ("render failed.wav", 0.1);
    // No file is written for missing.wav, so its measurement has to fail. Of these six entries
    // four are measured (0, 1, 3 and 4) and two are left alone.
    std::vector<FileEntry> entries { entryFor ("a.wav"), entryFor ("b.wav"), entryFor ("done.wav", EntryStatus::done),
                                     entryFor ("missing.wav"), entryFor ("back.wav", EntryStatus::failed),
                                     entryFor ("render failed.wav", EntryStatus::failed) };
    // A marker text: if the runner touched this entry, the message would not survive.
    entries[2].statusMessage = "kept";
    // A file whose last measurement failed (no level) is measured again; one that failed later, not.
    entries[4].measuredLevelDb = -100.0;
    entries[5].measuredLevelDb = -20.0;
    entries[5].statusMessage = "kept";

    BackgroundJobRunner runner;
    Calls calls;
    std::optional<std::vector<FileEntry>> finished;
    bool finishedOnMessageThread = false;
    ASSERT_TRUE (runner.startAnalysis (
        lufsSettings(), entries, [&] (int i, const FileEntry&) { calls.note (calls.analyzedIndices, i); },
        [&] (int, int done, int total) {
            // The total counts entries that are not measured too, six here and not four.
            EXPECT_EQ (total, 6);
            calls.note (calls.progressDone, done);
        },
        [&] (std::vector<FileEntry> result) {
            finishedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            finished = std::move (result);
        }));
    // Cannot be a race: the finish callback needs the message loop, and this thread has not pumped
    // it yet.
    EXPECT_TRUE (runner.isBusy());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished.has_value(); }, 20000));
    EXPECT_FALSE (runner.isBusy());
    EXPECT_TRUE (finishedOnMessageThread);

    // Workers finish in no fixed order, so the records are sorted before they are compared.
    std::sort (calls.analyzedIndices.begin(), calls.analyzedIndices.end());
    EXPECT_EQ (calls.analyzedIndices, (std::vector<int> { 0, 1, 3, 4 }));
    std::sort (calls.progressDone.begin(), calls.progressDone.end());
    // Each count from 1 to 6 turns up exactly once, although only four entries are measured.
    EXPECT_EQ (calls.progressDone, (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ (calls.callbackThreads.count (std::this_thread::get_id()), 0u); // worker threads only

    const auto& r = *finished;
    ASSERT_EQ (r.size(), 6u);
    // Came in as failed but without a level, so it was measured again and is now usable.
    EXPECT_EQ (r[4].status, EntryStatus::analyzed);
    EXPECT_NEAR (r[4].measuredLevelDb, -23.0, 0.05);
    EXPECT_EQ (r[5].status, EntryStatus::failed);
    EXPECT_EQ (r[5].statusMessage, "kept");
    EXPECT_EQ (r[0].status, EntryStatus::analyzed);
    EXPECT_NEAR (r[0].measuredLevelDb, -23.0, 0.05);
    EXPECT_NEAR (r[0].appliedGainDb, 0.0, 0.05);
    EXPECT_NEAR (r[1].appliedGainDb, 6.02, 0.05);
    EXPECT_EQ (r[1].waveformPeaks.size(), 512u);
    EXPECT_EQ (r[2].status, EntryStatus::done); // not pending: left as it was
    EXPECT_EQ (r[2].statusMessage, "kept");
    EXPECT_EQ (r[3].status, EntryStatus::failed); // a failed measurement: no level, no plan
    EXPECT_EQ (r[3].statusMessage, "File not found");
}

namespace
{
// Linux keeps a nice value per thread, and getpriority with a thread id returns the value of that
// thread alone.
int niceOfThisThread()
{
    return ::getpriority (PRIO_PROCESS, static_cast<id_t> (::gettid()));
}
} // namespace

// The per-file work yields the cores to the program's own threads (the window keeps painting).
TEST_F (BackgroundJobRunnerTest, PerFileWorkRunsTenNiceStepsBelowTheProgramOncePerThread)
{
    const auto ours = niceOfThisThread();
    // Nice values end at 19: a program running at 0 gets workers at 10, one running at 12 gets 19
    // and not 22.
    const auto expected = std::min (19, ours + 10);
    // Uses a thread of its own because a process without privileges normally cannot lower its nice
    // value again; the test thread would stay slowed down.
    std::thread ([&]
    {
        lowerWorkerThreadPriority();
        // The second call must change nothing. A worker asks again for further files, and adding
        // ten steps each time would soon push it to the limit.
        lowerWorkerThreadPriority();
        EXPECT_EQ (niceOfThisThread(), expected) << "raised once, however often it is asked";
    }).join();
    EXPECT_EQ (niceOfThisThread(), ours) << "only the calling thread";

    writeTone ("a.wav", 0.1, 0.2);
    writeTone ("b.wav", 0.1, 0.2);
    BackgroundJobRunner runner;
    std::mutex lock;
    std::vector<int> workerNice;
    bool finished = false;
    ASSERT_TRUE (runner.startAnalysis (
        lufsSettings(), { entryFor ("a.wav"), entryFor ("b.wav") },
        [&] (int, const FileEntry&) {
            const std::lock_guard<std::mutex> guard (lock);
            // Read inside the callback, because this is where the code runs on the worker thread
            // itself.
            workerNice.push_back (niceOfThisThread());
        },
        [] (int, int, int) {}, [&] (std::vector<FileEntry>) { finished = true; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished; }, 20000));
    // One value per file. Whether one worker took both files or two took one each, both values
    // must be the same single step.
    EXPECT_EQ (workerNice, (std::vector<int> { expected, expected }));
    EXPECT_EQ (niceOfThisThread(), ours);
}

// The measurement alone leaves group members without a gain: the runner's analysis must hand
// back the batch planned per group (the power mean of -23 and -29 LUFS is about -25.2).
TEST_F (BackgroundJobRunnerTest, AnalysisInGroupModeReturnsTheGroupsPlannedGains)
{
    writeTone ("a.wav", 0.1);
    writeTone ("b.wav", 0.05);
    std::vector<FileEntry> entries { entryFor ("a.wav"), entryFor ("b.wav") };
    // The shared key makes the two files one group, so they get one common gain.
    entries[0].groupKey = entries[1].groupKey = "Album";
    auto settings = lufsSettings();
    settings.gainMode = GainMode::group;

    BackgroundJobRunner runner;
    std::optional<std::vector<FileEntry>> finished;
    ASSERT_TRUE (runner.startAnalysis (settings, entries, [] (int, const FileEntry&) {}, [] (int, int, int) {},
                                       [&] (std::vector<FileEntry> result) { finished = std::move (result); }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished.has_value(); }, 20000));
    const auto& r = *finished;
    ASSERT_EQ (r.size(), 2u);
    // Averages power, not decibels: 10^-2.3 is 0.00501 and 10^-2.9 is 0.00126, their mean is
    // 0.00314, and that is about -25.04 LUFS. Both files therefore get about 2.04 dB, where
    // single-file planning would give them 0 and 6.02 dB.
    const double groupLevel = 10.0 * std::log10 ((std::pow (10.0, -2.3) + std::pow (10.0, -2.9)) / 2.0);
    for (const auto& e : r)
    {
        EXPECT_EQ (e.status, EntryStatus::analyzed) << e.relativePath;
        EXPECT_NEAR (e.groupLevelDb, groupLevel, 0.05) << e.relativePath;
        EXPECT_NEAR (e.appliedGainDb, -23.0 - groupLevel, 0.05) << e.relativePath;
    }
}

TEST_F (BackgroundJobRunnerTest, StartWhileBusyIsDroppedAndItsCallbacksReleased)
{
    for (int i = 0; i < 6; ++i)
        writeTone ("t" + juce::String (i) + ".wav", 0.1, 2.0);
    std::vector<FileEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back (entryFor ("t" + juce::String (i) + ".wav"));

    BackgroundJobRunner runner;
    bool first = false;
    // The use count shows whether a callback is still held somewhere: the lambda's copy raises it,
    // and it falls back to 1 when the last copy of that callback is destroyed.
    auto guard = std::make_shared<int> (0);
    // The entry and progress callbacks may be left empty; the job runs without them.
    ASSERT_TRUE (runner.startAnalysis (lufsSettings(), entries, {}, {}, [&] (std::vector<FileEntry>) { first = true; }));
    // Must be refused even if the tones are already measured, since the first job's finish
    // callback cannot arrive before the loop is pumped.
    EXPECT_FALSE (runner.startImport (lufsSettings(), { temp.path().getFullPathName() },
                                      [guard] (BackgroundJobRunner::ImportResult) { ADD_FAILURE() << "dropped start ran"; }));
    EXPECT_EQ (guard.use_count(), 1); // the dropped request's callback is gone
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first; }, 20000));
    // Gives a callback that was queued by mistake the time to run and fail the test.
    runMessageLoopFor (50);

    // Once idle, the next start is taken.
    std::optional<BackgroundJobRunner::ImportResult> imported;
    ASSERT_TRUE (runner.startImport (lufsSettings(), { temp.path().getFullPathName() },
                                     [&] (BackgroundJobRunner::ImportResult r) { imported = std::move (r); }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return imported.has_value(); }, 10000));
    // The folder holds just the six tones written above.
    EXPECT_EQ (imported->acceptedCount, 6);
}

TEST_F (BackgroundJobRunnerTest, WorkerCountFollowsItemsAndCores)
{
    const int cores = (int) std::thread::hardware_concurrency();
    EXPECT_EQ (BackgroundJobRunner::workerCountFor (1), 1);
    // Even an empty job gets one worker.
    EXPECT_EQ (BackgroundJobRunner::workerCountFor (0), 1);
    // One core is left free, within limits of 1 and 8: 4 cores give 3 workers and 16 give 8. The
    // standard allows hardware_concurrency to return 0 when the number is unknown, and the inner
    // max turns that into 1.
    EXPECT_EQ (BackgroundJobRunner::workerCountFor (100), std::min (8, std::max (1, cores - 1)));
    EXPECT_LE (BackgroundJobRunner::workerCountFor (3), 3);
}

TEST_F (BackgroundJobRunnerTest, CancelledAnalysisKeepsMeasuredEntriesAndSkipsReplanning)
{
    std::vector<FileEntry> entries;
    // Forty files of three seconds leave plenty of work, so the cancel lands while entries are
    // still waiting.
    for (int i = 0; i < 40; ++i)
    {
        writeTone ("c" + juce::String (i) + ".wav", 0.05, 3.0);
        entries.push_back (entryFor ("c" + juce::String (i) + ".wav"));
        entries.back().userOffsetDb = 3.0; // only the final re-plan adds the offset
    }

    BackgroundJobRunner runner;
    std::atomic<int> analyzed { 0 };
    std::optional<std::vector<FileEntry>> finished;
    ASSERT_TRUE (runner.startAnalysis (
        lufsSettings(), entries, [&] (int, const FileEntry&) { ++analyzed; }, {},
        [&] (std::vector<FileEntry> r) { finished = std::move (r); }));
    // Waits for the first measured entry; an earlier cancel could leave nothing to check.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return analyzed.load() > 0; }, 20000));
    runner.cancel();
    // A cancelled analysis still calls finish and hands back the whole batch, with unmeasured
    // entries left pending.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished.has_value(); }, 20000));

    int measured = 0, pending = 0;
    for (const auto& e : *finished)
    {
        if (e.status == EntryStatus::pending)
            ++pending;
        else
        {
            ++measured;
            // The measurement alone gives 6.02 dB. A re-plan would add the 3 dB offset and give
            // 9.02.
            EXPECT_NEAR (e.appliedGainDb, 6.02, 0.05) << "re-planned after cancel";
        }
    }
    EXPECT_GE (measured, 1);
    EXPECT_GE (pending, 1) << "the cancel came too late to show anything";
    EXPECT_EQ (measured + pending, 40);
}

TEST_F (BackgroundJobRunnerTest, PreviewProcessingJudgesEachCandidateAndCountsOnlySuccesses)
{
    writeTone ("ok.wav", 0.05);
    writeTone ("gone.wav", 0.05);
    // Analyzed and warning entries are both candidates. The skipped one is not, which is why the
    // total in the callback is 2 and not 3.
    std::vector<FileEntry> entries { entryFor ("ok.wav", EntryStatus::analyzed), entryFor ("gone.wav", EntryStatus::warning),
                                     entryFor ("skip.wav", EntryStatus::skipped) };
    // Set by hand, since no analysis runs here: a tone at -29.02 LUFS raised by 6.02 dB lands on
    // the -23 target.
    entries[0].appliedGainDb = entries[1].appliedGainDb = 6.02;
    // Removed only now, so the entry looks ready and fails when its file is processed.
    temp.file ("gone.wav").deleteFile();

    BackgroundJobRunner runner;
    Calls calls;
    std::optional<std::vector<FileEntry>> finished;
    ASSERT_TRUE (runner.startPreviewProcessing (
        lufsSettings(), entries,
        [&] (int i, const BackgroundJobRunner::EntryOutcome& o, int done, int total) {
            EXPECT_EQ (total, 2);
            // This callback does not go through note(), so it takes the lock itself and keeps both
            // lists in step.
            const std::lock_guard<std::mutex> g (calls.lock);
            calls.outcomes.push_back (o);
            calls.outcomeDone.push_back (done);
        },
        [&] (std::vector<FileEntry> r) { finished = std::move (r); }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return finished.has_value(); }, 20000));

    EXPECT_EQ (calls.outcomes.size(), 4u); // twice per candidate
    // The done count rises only on success: ok.wav brings it to 1 and the missing file does not
    // raise it. The maximum is used because the order of the reports varies.
    EXPECT_EQ (*std::max_element (calls.outcomeDone.begin(), calls.outcomeDone.end()), 1);
    const auto& r = *finished;
    EXPECT_EQ (r[0].status, EntryStatus::done);
    EXPECT_TRUE (r[0].processed.ok);
    EXPECT_NEAR (r[0].processed.levelDb, -23.0, 0.1);
    EXPECT_TRUE (r[0].processed.withinTolerance);
    EXPECT_EQ (r[1].status, EntryStatus::failed);
    EXPECT_FALSE (r[1].processed.ok);
    EXPECT_EQ (r[2].status, EntryStatus::skipped);
}

TEST_F (BackgroundJobRunnerTest, ImportListsAFiveChannelFileApart)
{
    // The audio is silent because import is judged here by the channel count, not by level.
    ASSERT_TRUE (writeAudioFile (temp.file ("five.wav"), silence (5, 4800), 48000, 16));
    writeTone ("mono.wav", 0.1);
    BackgroundJobRunner runner;
    std::optional<BackgroundJobRunner::ImportResult> imported;
    ASSERT_TRUE (runner.startImport ({}, { temp.path().getFullPathName() },
                                     [&] (BackgroundJobRunner::ImportResult r) { imported = std::move (r); }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return imported.has_value(); }, 10000));
    ASSERT_EQ (imported->entries.size(), 1u);
    EXPECT_EQ (imported->entries[0].file, temp.file ("mono.wav"));
    // Listed apart as path and channel count, so the file can be reported without becoming an
    // entry.
    ASSERT_EQ (imported->multichannelFiles.size(), 1u);
    EXPECT_EQ (imported->multichannelFiles[0].first, temp.file ("five.wav").getFullPathName());
    EXPECT_EQ (imported->multichannelFiles[0].second, 5);
}

TEST_F (BackgroundJobRunnerTest, DestroyedMidJobReturnsPromptlyAndCallsNothingAfterwards)
{
    std::vector<FileEntry> entries;
    // Two minutes of audio in total, so work is still left when the runner goes away.
    for (int i = 0; i < 24; ++i)
    {
        writeTone ("d" + juce::String (i) + ".wav", 0.1, 5.0);
        entries.push_back (entryFor ("d" + juce::String (i) + ".wav"));
    }
    std::atomic<int> analyzed { 0 };
    // Set once the runner is gone, so an entry callback arriving later gives itself away through
    // calledAfter.
    std::atomic<bool> destroyed { false }, calledAfter { false };
    bool finished = false;
    juce::uint32 destructionStart = 0;
    {
        // The inner scope runs the destructor while the variables the callbacks refer to are still
        // alive; a late call would then be recorded instead of touching dead memory.
        BackgroundJobRunner runner;
        ASSERT_TRUE (runner.startAnalysis (
            lufsSettings(), entries,
            [&] (int, const FileEntry&) {
                ++analyzed;
                if (destroyed)
                    calledAfter = true;
            },
            {}, [&] (std::vector<FileEntry>) { finished = true; }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return analyzed.load() > 0; }, 20000));
        // The last statement of the scope, so the time measured below is that of the destructor.
        destructionStart = juce::Time::getMillisecondCounter();
    }
    destroyed = true;
    // The contract is a bound against hanging, not a speed goal: cancel is seen at the next block.
    EXPECT_LT (juce::Time::getMillisecondCounter() - destructionStart, 10000u);
    // Delivers whatever may still be queued for the message thread; a finish callback left over
    // from the destroyed runner would show here.
    runMessageLoopFor (300);
    EXPECT_FALSE (finished);
    EXPECT_FALSE (calledAfter);
}

namespace
{
// Analysis, then preview processing, through the runner: the state an export starts from.
std::vector<FileEntry> analysedAndProcessed (BackgroundJobRunner& runner, const AppSettings& settings,
                                             std::vector<FileEntry> entries)
{
    std::optional<std::vector<FileEntry>> result;
    EXPECT_TRUE (runner.startAnalysis (settings, std::move (entries), {}, {},
                                       [&] (std::vector<FileEntry> r) { result = std::move (r); }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return result.has_value(); }, 30000));
    auto analysed = std::move (*result);
    // The moved-from optional still has a value. Without the reset the second wait would end at
    // once and return the wrong batch.
    result.reset();
    EXPECT_TRUE (runner.startPreviewProcessing (settings, std::move (analysed), {},
                                                [&] (std::vector<FileEntry> r) { result = std::move (r); }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return result.has_value(); }, 30000));
    // Empty if the second job never finished, so callers should check the size before they index
    // into it.
    return result.value_or (std::vector<FileEntry> {});
}

// Lists hidden files as well, so a temporary file left behind is counted. A folder that does not
// exist gives an empty list.
juce::Array<juce::File> filesUnder (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}
} // namespace

TEST_F (BackgroundJobRunnerTest, ExportWritesVerifiesAndReports)
{
    writeTone ("Album/a.wav", 0.05);
    writeTone ("Album/Sub/b.wav", 0.2);
    std::vector<FileEntry> entries { entryFor ("Album/a.wav"), entryFor ("Album/Sub/b.wav") };
    // Relative to the export root Album passed below, whereas entryFor() had put Album/ in front.
    // The subfolder in this path is expected again under the output folder.
    entries[0].relativePath = "a.wav";
    entries[1].relativePath = "Sub/b.wav";
    entries[1].groupKey = "Sub";
    auto settings = lufsSettings();
    settings.outputDirectory = temp.file ("Out").getFullPathName();

    BackgroundJobRunner runner;
    auto processed = analysedAndProcessed (runner, settings, entries);
    ASSERT_EQ (processed.size(), 2u);
    for (auto& e : processed)
    {
        ASSERT_EQ (e.status, EntryStatus::done) << e.statusMessage;
        e.status = EntryStatus::analyzed; // as the controller prepares an export
    }

    std::optional<BackgroundJobRunner::ExportOutcome> outcome;
    // Sized beforehand, so that each report fills the slot of its own entry and the vector never
    // grows while workers write to it.
    std::vector<FileEntry> exported (2);
    ASSERT_TRUE (runner.startExport (
        settings, processed, temp.file ("Album").getFullPathName(),
        [&] (int i, const BackgroundJobRunner::EntryOutcome& o, int, int) {
            // Skips the report that work on an entry has begun and keeps its final one.
            if (o.status != EntryStatus::processing)
            {
                exported[(size_t) i].status = o.status;
                exported[(size_t) i].outputPath = o.outputPath;
                exported[(size_t) i].exported = o.exported;
            }
        },
        [&] (BackgroundJobRunner::ExportOutcome o) { outcome = std::move (o); }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome.has_value(); }, 30000));

    EXPECT_FALSE (outcome->cancelled);
    // An empty text means the report was written without trouble.
    EXPECT_TRUE (outcome->reportError.isEmpty()) << outcome->reportError;
    ASSERT_EQ (outcome->reportFiles.size(), 1);
    EXPECT_TRUE (juce::File (outcome->reportFiles[0]).existsAsFile());
    for (const auto& e : exported)
    {
        EXPECT_EQ (e.status, EntryStatus::done);
        ASSERT_TRUE (juce::File (e.outputPath).existsAsFile()) << e.outputPath;
        EXPECT_TRUE (juce::File (e.outputPath).isAChildOf (temp.file ("Out")));
        EXPECT_TRUE (e.exported.ok);
        EXPECT_NEAR (e.exported.levelDb, -23.0, 0.1);
    }
    EXPECT_TRUE (exported[1].outputPath.contains ("/Sub/")) << exported[1].outputPath;
}

TEST_F (BackgroundJobRunnerTest, CancelledExportLeavesNoPartialFile)
{
    std::vector<FileEntry> entries;
    // Twelve files of twenty seconds, long enough that the cancel arrives before the batch is
    // through.
    for (int i = 0; i < 12; ++i)
    {
        writeTone ("Long/l" + juce::String (i) + ".wav", 0.05, 20.0);
        entries.push_back (entryFor ("Long/l" + juce::String (i) + ".wav"));
    }
    auto settings = lufsSettings();
    settings.outputDirectory = temp.file ("Out").getFullPathName();
    BackgroundJobRunner runner;
    auto processed = analysedAndProcessed (runner, settings, entries);
    for (auto& e : processed)
        e.status = EntryStatus::analyzed;

    std::atomic<int> started { 0 };
    std::optional<BackgroundJobRunner::ExportOutcome> outcome;
    ASSERT_TRUE (runner.startExport (
        settings, processed, temp.file ("Long").getFullPathName(),
        [&] (int, const BackgroundJobRunner::EntryOutcome& o, int, int) {
            // Counts files whose export has begun, so the cancel below comes while one is in work
            // or just finished.
            if (o.status == EntryStatus::processing)
                ++started;
        },
        [&] (BackgroundJobRunner::ExportOutcome o) { outcome = std::move (o); }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return started.load() > 0; }, 30000));
    runner.cancel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome.has_value(); }, 30000));
    EXPECT_TRUE (outcome->cancelled);
    // A cancelled export writes no report.
    EXPECT_TRUE (outcome->reportFiles.isEmpty());

    // Whatever was written is whole: every file left reads back at the source's full length.
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    // Files finished before the cancel may stay. What must not be there is a cut or temporary
    // file, which would fail to open or come out shorter than 20 x 48000 = 960000 frames.
    for (const auto& f : filesUnder (temp.file ("Out")))
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        ASSERT_NE (reader, nullptr) << f.getFullPathName();
        EXPECT_EQ (reader->lengthInSamples, 20 * 48000) << f.getFullPathName();
    }
    // Twelve files would mean that the export ran to its end and the cancel was never put to the
    // test.
    EXPECT_LT (filesUnder (temp.file ("Out")).size(), 12);
}

TEST_F (BackgroundJobRunnerTest, ACancelInTheMiddleOfAFileStopsItAtItsNextBlock)
{
    using Job = BackgroundJobRunner::JobKind;
    writeTone ("long.wav", 0.05, 10.0); // several blocks
    auto settings = lufsSettings();
    settings.outputDirectory = temp.file ("Out").getFullPathName();
    // The same cancel is tried on three kinds of job, since each of them has to notice it inside a
    // file and not just between files.
    for (const auto job : { Job::analyze, Job::previewProcessing, Job::exportFiles })
    {
        SCOPED_TRACE ((int) job);
        // Clears what an earlier round may have left, so the last check judges this job alone.
        temp.file ("Out").deleteRecursively();
        BackgroundJobRunner runner (1);
        // Preview processing and export need entries that have been through the earlier stages;
        // the analysis starts from a fresh one.
        auto entries = job == Job::analyze ? std::vector<FileEntry> { entryFor ("long.wav") }
                                           : analysedAndProcessed (runner, settings, { entryFor ("long.wav") });
        if (job != Job::analyze)
            entries[0].status = EntryStatus::analyzed; // a candidate again, as the controller hands it over
        std::atomic<int> midway { 0 };
        // Installed after the preparation above, which runs jobs of its own. The job comparison
        // keeps stages of other kinds from setting off the cancel.
        runner.setStageObserver ([&] (Job j, BackgroundJobRunner::Stage stage, int) {
            // Tested from left to right, so midway counts only matching stages, and just the first
            // of them cancels.
            if (j == job && stage == BackgroundJobRunner::Stage::fileMidway && midway++ == 0)
                runner.cancel();
        });

        std::optional<BackgroundJobRunner::EntryOutcome> last;
        std::atomic<int> analysed { 0 };
        bool finished = false;
        // Overwritten by each report, so it ends up holding the final one.
        const auto onOutcome = [&] (int, const BackgroundJobRunner::EntryOutcome& o, int, int) { last = o; };
        if (job == Job::analyze)
            ASSERT_TRUE (runner.startAnalysis (settings, entries, [&] (int, const FileEntry&) { ++analysed; }, {},
                                               [&] (std::vector<FileEntry>) { finished = true; }));
        else if (job == Job::previewProcessing)
            ASSERT_TRUE (runner.startPreviewProcessing (settings, entries, onOutcome, [&] (std::vector<FileEntry>) { finished = true; }));
        else
            ASSERT_TRUE (runner.startExport (settings, entries, temp.path().getFullPathName(), onOutcome,
                                             [&] (BackgroundJobRunner::ExportOutcome) { finished = true; }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return finished; }, 30000));

        // A single midway stage shows that the cancel came from inside the file and that no
        // further file reached its middle.
        EXPECT_EQ (midway.load(), 1);
        EXPECT_EQ (analysed.load(), 0) << "a measurement stopped part-way is not stored";
        if (job != Job::analyze)
        {
            // Even a cancelled file has to be reported, so that its entry does not stay
            // unaccounted for.
            ASSERT_TRUE (last.has_value());
            EXPECT_NE (last->status, EntryStatus::done) << "the file was worked to its end after the cancel";
            EXPECT_TRUE (last->outputPath.isEmpty());
        }
        // For the export this proves that the half-written file was removed.
        EXPECT_TRUE (filesUnder (temp.file ("Out")).isEmpty());
    }
}
