#include "jobs/BackgroundJobRunner.h"

#include "analysis/Analysis.h"
#include "export/Export.h"
#include "jobs/ImportCollection.h"
#include "jobs/WorkerPriority.h"
#include "texts/FailureTexts.h"
#include "texts/StatusLabels.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace
{
constexpr int pollIntervalMs = 5;
constexpr int wakeTimeoutMs = 200;
constexpr int writeJobWaitMs = 15000;
constexpr int destructionWaitMs = 10000;

BackgroundJobRunner::EntryOutcome outcomeOf (const FileEntry& e)
{
    return { e.status, e.statusMessage, e.processed, e.exported, e.outputPath, e.appliedGainDb };
}

LevelCheck renderCheck (juce::AudioFormatManager& formats, const FileEntry& entry, const AppSettings& settings,
                        const std::atomic<bool>& cancelFlag, const std::function<void()>& afterBlock)
{
    auto options = analysisOptionsFor (settings);
    options.cancelFlag = &cancelFlag; // a cancel stops a long file's render at its next block
    options.afterBlock = afterBlock;
    options.gainLinear = decibelsToGain (entry.appliedGainDb);
    options.limitPeaks = settings.limitsPeaks();
    options.limitCeilingDb = settings.peakCeilingDb;
    options.clampToFullScale = true;
    options.expectedSource = entry.measuredSource;
    return makeLevelCheck (analyzeFile (formats, entry.file, options), settings);
}

// The limiter takes loudness away with the peaks it holds, so a plan made without it ends under its
// level: render again with the shortfall added, within the gain limits, until the level is reached.
// Per track only: a group keeps one gain for all its members.
void refineLimitedGain (juce::AudioFormatManager& formats, FileEntry& entry, const AppSettings& settings,
                        const std::atomic<bool>& cancelFlag)
{
    constexpr int maxRenders = 5;
    const double wantedDb = (double) settings.activeTarget() + entry.userOffsetDb;
    const double lowest = -std::max (0.0, (double) settings.maxGainDownDb), highest = settings.maxGainUpDb;
    for (int i = 0; i < maxRenders; ++i)
    {
        const auto& check = entry.processed;
        const double shortfall = wantedDb - check.levelDb;
        if (! check.ok || check.limiterReductionDb <= 0.0 || std::abs (shortfall) <= 0.5 * settings.processedToleranceDb)
            return;
        const double gainDb = std::clamp (entry.appliedGainDb + shortfall, lowest, highest);
        if (std::abs (gainDb - entry.appliedGainDb) < 0.001)
            return; // the gain limits allow no more
        entry.appliedGainDb = gainDb;
        entry.processed = renderCheck (formats, entry, settings, cancelFlag, {});
    }
}

std::vector<int> processCandidates (const std::vector<FileEntry>& entries)
{
    std::vector<int> indices;
    for (int i = 0; i < (int) entries.size(); ++i)
        if (isExportCandidate (entries[(size_t) i]))
            indices.push_back (i);
    return indices;
}
} // namespace

BackgroundJobRunner::BackgroundJobRunner (int workerLimit)
    : juce::Thread ("SonaltoWork"), maxWorkers (juce::jlimit (1, 8, workerLimit))
{
    startThread();
}

BackgroundJobRunner::~BackgroundJobRunner()
{
    cancelFlag = true;
    exiting = true;
    signalThreadShouldExit();
    wakeEvent.signal();
    stopThread (destructionWaitMs);
}

int BackgroundJobRunner::workerCountFor (int items, int limit)
{
    const int hardware = (int) std::thread::hardware_concurrency();
    return std::max (1, std::min ({ items, limit, 8, std::max (1, hardware - 1) }));
}

bool BackgroundJobRunner::submit (Request&& r)
{
    {
        const juce::ScopedLock lock (requestLock);
        if (busy.load())
            return false; // r and its callbacks are released with it
        request = std::move (r);
        cancelFlag = false;
        busy = true;
    }
    wakeEvent.signal();
    return true;
}

bool BackgroundJobRunner::startImport (const AppSettings& settings, const juce::StringArray& paths, ImportedCallback onImported)
{
    Request r;
    r.kind = JobKind::import;
    r.settings = settings;
    r.paths = paths;
    r.onImported = std::move (onImported);
    return submit (std::move (r));
}

bool BackgroundJobRunner::startAnalysis (const AppSettings& settings, std::vector<FileEntry> entries,
                                         EntryAnalyzedCallback onEntryAnalyzed, ProgressCallback onProgress,
                                         EntriesFinishedCallback onFinished)
{
    Request r;
    r.kind = JobKind::analyze;
    r.settings = settings;
    r.entries = std::move (entries);
    r.onEntryAnalyzed = std::move (onEntryAnalyzed);
    r.onProgress = std::move (onProgress);
    r.onEntriesFinished = std::move (onFinished);
    return submit (std::move (r));
}

bool BackgroundJobRunner::startPreviewProcessing (const AppSettings& settings, std::vector<FileEntry> entries,
                                                  EntryOutcomeCallback onEntryOutcome, EntriesFinishedCallback onFinished)
{
    Request r;
    r.kind = JobKind::previewProcessing;
    r.settings = settings;
    r.entries = std::move (entries);
    r.onEntryOutcome = std::move (onEntryOutcome);
    r.onEntriesFinished = std::move (onFinished);
    return submit (std::move (r));
}

bool BackgroundJobRunner::startExport (const AppSettings& settings, std::vector<FileEntry> entries,
                                       const juce::String& outputFolder, EntryOutcomeCallback onEntryOutcome,
                                       ExportFinishedCallback onFinished)
{
    Request r;
    r.kind = JobKind::exportFiles;
    r.settings = settings;
    r.entries = std::move (entries);
    r.outputFolder = outputFolder;
    r.onEntryOutcome = std::move (onEntryOutcome);
    r.onExportFinished = std::move (onFinished);
    return submit (std::move (r));
}

void BackgroundJobRunner::cancel()
{
    cancelFlag = true;
    wakeEvent.signal();
}

bool BackgroundJobRunner::stopRequested() const noexcept
{
    return cancelFlag.load() || exiting.load();
}

void BackgroundJobRunner::reachStage (JobKind kind, Stage stage, int index) const
{
    if (stageObserver != nullptr)
        stageObserver (kind, stage, index);
}

std::function<void()> BackgroundJobRunner::midwayHook (JobKind kind, int index) const
{
    if (stageObserver == nullptr)
        return {};
    return [this, kind, index, first = true]() mutable {
        if (std::exchange (first, false))
            reachStage (kind, Stage::fileMidway, index);
    };
}

void BackgroundJobRunner::run()
{
    while (! threadShouldExit())
    {
        if (! wakeEvent.wait (wakeTimeoutMs))
            continue;
        wakeEvent.reset();

        Request job;
        {
            const juce::ScopedLock lock (requestLock);
            job = std::move (request);
            request = {};
        }

        if (job.kind != JobKind::none)
            reachStage (job.kind, Stage::started, -1);
        std::function<void()> finished;
        switch (job.kind)
        {
            case JobKind::import:            finished = runImport (job); break;
            case JobKind::analyze:           finished = runAnalysis (job); break;
            case JobKind::previewProcessing: finished = runPreviewProcessing (job); break;
            case JobKind::exportFiles:       finished = runExport (job); break;
            case JobKind::none:              break;
        }
        if (job.kind == JobKind::none)
            continue;

        busy = false;
        cancelFlag = false;
        // A runner being destroyed calls nothing more.
        if (finished != nullptr && ! exiting.load())
            juce::MessageManager::callAsync (std::move (finished));
    }
}

void BackgroundJobRunner::runOnPool (const std::vector<std::function<void()>>& items, int waitForRunningMs)
{
    if (items.empty())
        return;
    juce::ThreadPool pool (workerCountFor ((int) items.size(), maxWorkers));
    for (const auto& item : items)
        pool.addJob ([item]
        {
            lowerWorkerThreadPriority();
            item();
        });

    while (pool.getNumJobs() > 0)
    {
        if (stopRequested())
        {
            pool.removeAllJobs (true, waitForRunningMs);
            break;
        }
        wait (pollIntervalMs);
    }
}

std::function<void()> BackgroundJobRunner::runImport (Request& job)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    int checked = 0;
    auto result = collectImport (formats, job.paths, cancelFlag, exiting, [this, &checked] {
        reachStage (JobKind::import, Stage::fileStarting, checked++);
    });
    if (job.onImported == nullptr)
        return {};
    // A cancelled import still hands over what it found; the controller drops it.
    return [callback = std::move (job.onImported), result = std::move (result)]() mutable { callback (std::move (result)); };
}

std::function<void()> BackgroundJobRunner::runAnalysis (Request& job)
{
    auto& entries = job.entries;
    const auto label = targetLabel (job.settings);
    auto options = analysisOptionsFor (job.settings);
    options.collectWaveform = true;
    options.cancelFlag = &cancelFlag;
    doneCount = 0;
    totalCount = (int) entries.size();

    std::vector<std::function<void()>> items;
    for (int i = 0; i < (int) entries.size(); ++i)
        items.push_back ([this, &job, &entries, &label, &options, i] {
            if (stopRequested())
                return;
            auto& entry = entries[(size_t) i];
            if (awaitsMeasurement (entry))
            {
                reachStage (JobKind::analyze, Stage::fileStarting, i);
                juce::AudioFormatManager formats; // each task its own: managers are not shared
                registerAudioFormats (formats);
                auto fileOptions = options;
                fileOptions.afterBlock = midwayHook (JobKind::analyze, i);
                const auto measurement = analyzeFile (formats, entry.file, fileOptions);
                if (stopRequested())
                    return;
                applyMeasurement (entry, measurement, job.settings, label);
                if (job.onEntryAnalyzed != nullptr)
                    job.onEntryAnalyzed (i, entry);
                reachStage (JobKind::analyze, Stage::fileFinished, i);
            }
            const int done = ++doneCount;
            if (job.onProgress != nullptr)
                job.onProgress (i, done, totalCount.load());
        });
    runOnPool (items, -1);

    if (! stopRequested())
        planAll (entries, job.settings);
    if (job.onEntriesFinished == nullptr)
        return {};
    return [callback = std::move (job.onEntriesFinished), entries = std::move (entries)]() mutable {
        callback (std::move (entries));
    };
}

void BackgroundJobRunner::runOnCandidates (Request& job, const EntryWork& work)
{
    auto& entries = job.entries;
    const auto candidates = processCandidates (entries);
    doneCount = 0;
    totalCount = (int) candidates.size();

    std::vector<std::function<void()>> items;
    for (int i : candidates)
        items.push_back ([this, &job, &entries, &work, i] {
            if (stopRequested())
                return;
            auto& entry = entries[(size_t) i];
            auto report = [&] {
                if (job.onEntryOutcome != nullptr)
                    job.onEntryOutcome (i, outcomeOf (entry), doneCount.load(), totalCount.load());
            };
            entry.status = EntryStatus::processing;
            report();
            reachStage (job.kind, Stage::fileStarting, i);
            juce::AudioFormatManager formats; // each task its own: managers are not shared
            registerAudioFormats (formats);
            if (work (formats, entry, i, midwayHook (job.kind, i)))
                ++doneCount;
            report();
            reachStage (job.kind, Stage::fileFinished, i);
        });
    runOnPool (items, writeJobWaitMs);
}

std::function<void()> BackgroundJobRunner::runPreviewProcessing (Request& job)
{
    runOnCandidates (job, [this, &settings = job.settings] (juce::AudioFormatManager& formats, FileEntry& entry, int,
                                                            const std::function<void()>& afterBlock) {
        entry.processed = renderCheck (formats, entry, settings, cancelFlag, afterBlock);
        if (settings.limitsPeaks() && settings.gainMode != GainMode::group)
            refineLimitedGain (formats, entry, settings, cancelFlag);
        addPlanReason (entry.processed, entry.planReason);
        entry.status = entry.processed.ok ? EntryStatus::done : EntryStatus::failed;
        entry.statusMessage = entry.processed.message;
        return entry.processed.ok;
    });

    if (job.onEntriesFinished == nullptr)
        return {};
    return [callback = std::move (job.onEntriesFinished), entries = std::move (job.entries)]() mutable {
        callback (std::move (entries));
    };
}

std::function<void()> BackgroundJobRunner::runExport (Request& job)
{
    const auto& settings = job.settings;
    // A cancel or a failure leaves no empty folder of this export behind.
    const EmptyFolderTidy tidy (exportFolder (settings, job.outputFolder));
    // Every output path is fixed before the first write, so parallel writers never race for a name.
    planExportPaths (job.entries, settings, job.outputFolder);
    removeAbandonedTemporaryFiles (job.entries, exportReportFolder (settings, job.outputFolder));
    const BatchSources sources (job.entries);
    runOnCandidates (job, [this, &job, &settings, &sources] (juce::AudioFormatManager& formats, FileEntry& entry, int index,
                                                             const std::function<void()>& afterBlock) {
        entry.exported = {};
        const auto written = writeLevelledFile (formats, entry, settings, job.outputFolder,
                                                decibelsToGain (entry.appliedGainDb), &cancelFlag, { &sources, afterBlock });
        if (! written.ok)
        {
            entry.outputPath.clear();
            entry.status = EntryStatus::failed;
            entry.statusMessage = writeFailureText (written.failure);
            return false;
        }
        entry.outputPath = written.path;
        entry.status = EntryStatus::done;
        reachStage (JobKind::exportFiles, Stage::verifying, index);
        verifyExportedEntry (formats, entry, settings, cancelFlag.load(), written.limiter, &cancelFlag);
        return true;
    });

    tidy.removeEmptyNewFolders();
    reachStage (JobKind::exportFiles, Stage::writingReport, -1);
    ExportOutcome outcome;
    outcome.cancelled = cancelFlag.load();
    if (shouldWriteExportReport (job.entries, settings, outcome.cancelled))
    {
        const auto written = writeExportReport (job.entries, settings, exportReportFolder (settings, job.outputFolder),
                                                juce::Time::currentTimeMillis());
        outcome.reportFiles = written.reportFiles;
        outcome.reportError = written.reportError;
    }
    if (job.onExportFinished == nullptr)
        return {};
    return [callback = std::move (job.onExportFinished), outcome = std::move (outcome)]() mutable {
        callback (std::move (outcome));
    };
}
