#pragma once

#include "batch/FileEntry.h"
#include "jobs/ImportResult.h"
#include "settings/AppSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

/**
    Runs the batch's long operations away from the message thread: import, analysis, in-memory
    preview processing and export. One thread of its own ("SonaltoWork") runs one job at a time;
    a job fans its per-file work out over a pool of its own. Jobs work on copies of the entries and
    the settings and hand results back through callbacks.

    Threads: start calls, cancel() and isBusy() come from the message thread. Finished callbacks are
    posted to the message thread. Per-entry and progress callbacks run on the pool thread that
    finished the entry: the receiver forwards them itself. Nothing is called after destruction.
*/
class BackgroundJobRunner : private juce::Thread
{
public:
    using ImportResult = ::ImportResult;

    enum class JobKind
    {
        none,
        import,
        analyze,
        previewProcessing,
        exportFiles
    };

    /** The points every job passes, where a test can act (see setStageObserver). */
    enum class Stage
    {
        started,       // the job was taken up, before any file (index -1)
        fileStarting,  // a file's work begins, before its source is opened
        fileMidway,    // the file's first block was read (or written, in an export), before the next
        verifying,     // an export's copy is written, before it is measured again
        fileFinished,  // a file's work ended, before its worker takes up another
        writingReport  // an export's files all ended, before the report is decided on (index -1)
    };
    /** The job, the stage, and the entry's index (an import: the count of files checked before). */
    using StageObserver = std::function<void (JobKind, Stage, int index)>;

    /** What preview processing and export report per entry, copied from the entry after its work. */
    struct EntryOutcome
    {
        EntryStatus status = EntryStatus::pending;
        juce::String statusMessage;
        LevelCheck processed;
        LevelCheck exported;
        juce::String outputPath;
        double appliedGainDb = 0.0; // the gain the check settled on (it refines it under the limiter)
    };

    /** The result of an export job. */
    struct ExportOutcome
    {
        juce::StringArray reportFiles; // empty when no report was written
        juce::String reportError;      // why the report could not be written
        bool cancelled = false;
    };

    using ImportedCallback = std::function<void (ImportResult)>;
    using EntryAnalyzedCallback = std::function<void (int index, const FileEntry&)>;
    using ProgressCallback = std::function<void (int index, int done, int total)>;
    using EntriesFinishedCallback = std::function<void (std::vector<FileEntry>)>;
    using EntryOutcomeCallback = std::function<void (int index, const EntryOutcome&, int done, int total)>;
    using ExportFinishedCallback = std::function<void (ExportOutcome)>;

    /** maxWorkers caps every job's pool below the usual 8 (benchmarks compare 1 with 8). */
    explicit BackgroundJobRunner (int maxWorkers = 8);
    /** Cancels the running job and waits up to 10 s for the thread. */
    ~BackgroundJobRunner() override;

    // Each start call is dropped (returning false, callbacks released) while the runner is busy.
    bool startImport (const AppSettings&, const juce::StringArray& paths, ImportedCallback onImported);
    bool startAnalysis (const AppSettings&, std::vector<FileEntry> entries, EntryAnalyzedCallback onEntryAnalyzed,
                        ProgressCallback onProgress, EntriesFinishedCallback onFinished);
    bool startPreviewProcessing (const AppSettings&, std::vector<FileEntry> entries, EntryOutcomeCallback onEntryOutcome,
                                 EntriesFinishedCallback onFinished);
    /** outputFolder: the batch's root folder, from which the export folders are named. */
    bool startExport (const AppSettings&, std::vector<FileEntry> entries, const juce::String& outputFolder,
                      EntryOutcomeCallback onEntryOutcome, ExportFinishedCallback onFinished);

    /** For tests: called on the job's threads at each stage, which it may hold up for a while.
        Set it on the message thread while the runner is idle. */
    void setStageObserver (StageObserver observer) { stageObserver = std::move (observer); }

    /** Asks the current job to stop: per-file work ends at its next check, queued work is dropped. */
    void cancel();

    /** A job is requested or running. */
    bool isBusy() const noexcept { return busy.load(); }

    /** Workers of a job over this many items: min(items, 8, max(1, hardware threads - 1)), at least 1. */
    static int workerCountFor (int items, int maxWorkers = 8);

private:

    struct Request
    {
        JobKind kind = JobKind::none;
        AppSettings settings;
        std::vector<FileEntry> entries;
        juce::String outputFolder;
        juce::StringArray paths;
        ImportedCallback onImported;
        EntryAnalyzedCallback onEntryAnalyzed;
        ProgressCallback onProgress;
        EntriesFinishedCallback onEntriesFinished;
        EntryOutcomeCallback onEntryOutcome;
        ExportFinishedCallback onExportFinished;
    };

    bool submit (Request&&);
    void run() override;
    bool stopRequested() const noexcept;
    void reachStage (JobKind, Stage, int index) const;
    /** The hook that reports a file's first block as fileMidway; empty without an observer. */
    std::function<void()> midwayHook (JobKind, int index) const;

    std::function<void()> runImport (Request&);
    std::function<void()> runAnalysis (Request&);
    std::function<void()> runPreviewProcessing (Request&);
    std::function<void()> runExport (Request&);

    /** Works on every analyzed or warning entry of the job on the pool, reporting each entry as
        processing and again after its work; work returns whether the entry succeeded and passes
        afterBlock on to its reading or writing. */
    using EntryWork = std::function<bool (juce::AudioFormatManager&, FileEntry&, int index, const std::function<void()>& afterBlock)>;
    void runOnCandidates (Request& job, const EntryWork& work);

    /** Runs the work items on a pool of this job; stops early on cancel or exit, waiting at most
        waitForRunningMs (-1: without limit) for items already running. */
    void runOnPool (const std::vector<std::function<void()>>& items, int waitForRunningMs);

    const int maxWorkers;
    juce::CriticalSection requestLock;
    juce::WaitableEvent wakeEvent;
    std::atomic<bool> busy { false };
    std::atomic<bool> cancelFlag { false };
    std::atomic<bool> exiting { false }; // the thread's own exit flag, readable by the collection
    std::atomic<int> doneCount { 0 };
    std::atomic<int> totalCount { 0 };
    Request request;
    StageObserver stageObserver;

    JUCE_DECLARE_NON_COPYABLE (BackgroundJobRunner)
};
