// The preview-process and export jobs, their per-entry outcomes and summaries, and the two
// commands that show the results in the file manager.

#include "controller/AppController.h"

#include "controller/BatchSummaries.h"
#include "controller/ExportCandidates.h"
#include "controller/StatusTexts.h"
#include "export/OutputPath.h"

#include <algorithm>

namespace
{
/** The existing folder a path names, if any (relative or empty paths name none). */
std::optional<juce::File> existingFolder (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return std::nullopt;
    const juce::File folder (path);
    return folder.isDirectory() ? std::optional<juce::File> (folder) : std::nullopt;
}
} // namespace

void AppController::previewProcess()
{
    if (isBusy())
    {
        notifyStateChanged();
        return;
    }
    AppSettings settingsCopy;
    std::vector<FileEntry> entriesCopy;
    int count = 0;
    {
        const juce::ScopedLock sl (lock);
        count = (int) std::count_if (state.entries.begin(), state.entries.end(), isExportCandidate);
        if (count > 0)
        {
            settingsCopy = state.settings;
            entriesCopy = state.entries;
        }
    }
    if (count == 0)
    {
        // A check cancelled after its last file had finished left every entry checked and nothing
        // to render: running the check again finds it complete.
        {
            const juce::ScopedLock sl (lock);
            if (! state.exportReady)
                adoptFinishedCheck();
        }
        notifyStateChanged();
        return;
    }

    const int token = ++jobToken;
    setBusy (true);
    // The job starts from a posted step; until then the controller is busy with no job kind.
    postIfAlive (aliveToken, [this, token, settingsCopy, entriesCopy = std::move (entriesCopy), count]() mutable {
        startPreviewProcessing (token, settingsCopy, std::move (entriesCopy), count);
    });
}

void AppController::startPreviewProcessing (int token, const AppSettings& settingsCopy,
                                            std::vector<FileEntry> entriesCopy, int count)
{
    if (! isCurrentToken (token))
        return;
    {
        const juce::ScopedLock sl (lock);
        state.lastExport = {};
        beginJobFields (JobKind::preview, count, checkingProgressText (0, count));
    }
    notifyStateChanged();

    const bool started = runner->startPreviewProcessing (settingsCopy, std::move (entriesCopy), entryOutcomeHandler (token),
                                                         [this, alive = aliveToken, token] (std::vector<FileEntry>) {
                                                             if (alive->load())
                                                                 onPreviewFinished (token);
                                                         });
    if (! started)
        abandonJob();
}

void AppController::exportAll()
{
    if (isBusy())
    {
        notifyStateChanged();
        return;
    }
    AppSettings settingsCopy;
    std::vector<FileEntry> entriesCopy;
    juce::String root;
    bool ready = false;
    {
        const juce::ScopedLock sl (lock);
        ready = isExportReady();
        if (ready)
        {
            settingsCopy = state.settings;
            entriesCopy = state.entries;
            root = state.batchRoot;
            const int count = prepareExportCandidates (entriesCopy);
            beginJobFields (JobKind::exportFiles, count, exportingProgressText (0, count));
        }
    }
    if (! ready)
    {
        notifyStateChanged();
        return;
    }

    const int token = ++jobToken;
    setBusy (true);
    postIfAlive (aliveToken, [this, token, settingsCopy, entriesCopy = std::move (entriesCopy), root]() mutable {
        startExport (token, settingsCopy, std::move (entriesCopy), root);
    });
}

void AppController::startExport (int token, const AppSettings& settingsCopy, std::vector<FileEntry> entriesCopy,
                                 const juce::String& root)
{
    if (! isCurrentToken (token))
        return;
    notifyStateChanged();
    const bool started = runner->startExport (settingsCopy, std::move (entriesCopy), root, entryOutcomeHandler (token),
                                              [this, alive = aliveToken, token] (BackgroundJobRunner::ExportOutcome outcome) {
                                                  if (alive->load())
                                                      onExportFinished (token, outcome);
                                              });
    if (! started)
        abandonJob();
}

BackgroundJobRunner::EntryOutcomeCallback AppController::entryOutcomeHandler (int token)
{
    return [this, alive = aliveToken, token] (int index, const BackgroundJobRunner::EntryOutcome& outcome, int done, int total) {
        // Pool thread: hand the outcome to the message thread.
        if (outcomeResults.add ({ token, index, done, total, outcome }))
            postIfAlive (alive, [this] { deliverOutcomes(); });
    };
}

void AppController::deliverOutcomes()
{
    // Each outcome as if it had come alone: a listener that cancels makes the rest stale.
    for (const auto& r : outcomeResults.take())
        onEntryOutcome (r.token, r.index, r.outcome, r.done, r.total);
}

void AppController::onEntryOutcome (int token, int index, const BackgroundJobRunner::EntryOutcome& outcome, int done,
                                    int total)
{
    {
        const juce::ScopedLock sl (lock);
        if (! isCurrentToken (token) || (state.jobKind != JobKind::preview && state.jobKind != JobKind::exportFiles))
            return;
        if (index >= 0 && index < (int) state.entries.size())
        {
            auto& e = state.entries[(size_t) index];
            if (outcome.status == EntryStatus::processing && e.status != EntryStatus::processing)
                state.statusBeforeJob.try_emplace (index, e.status, e.statusMessage);
            e.status = outcome.status;
            e.statusMessage = outcome.statusMessage;
            e.processed = outcome.processed;
            e.exported = outcome.exported;
            e.appliedGainDb = outcome.appliedGainDb;
            e.outputPath = outcome.outputPath;
        }
        setProgressFields (done, total,
                           state.jobKind == JobKind::preview ? checkingProgressText (done, total)
                                                             : exportingProgressText (done, total));
    }
    notifyJobProgress();
}

bool AppController::adoptFinishedCheck()
{
    const auto counts = countPreview (state.entries);
    if (state.entries.empty() || counts.done == 0)
        return false;
    state.batchPreviewed = true;
    state.exportReady = true;
    state.paramsDirty = false;
    const auto line = previewSummary (counts);
    setStatus (line.text, line.level);
    return true;
}

void AppController::onPreviewFinished (int token)
{
    if (! isCurrentToken (token))
    {
        endStaleJob();
        return;
    }
    mailbox.forget();
    {
        const juce::ScopedLock sl (lock);
        if (! adoptFinishedCheck())
            composeIdleSummary();
        endJobFields();
    }
    setBusy (false);
    notifyStateChanged();
}

void AppController::onExportFinished (int token, const BackgroundJobRunner::ExportOutcome& outcome)
{
    if (! isCurrentToken (token))
    {
        endStaleJob();
        return;
    }
    mailbox.forget();
    {
        const juce::ScopedLock sl (lock);
        const auto counts = countExport (state.entries);
        endJobFields();
        const auto line = exportStatus (counts, outcome.reportError, state.entries);
        setStatus (line.text, line.level);

        state.paramsDirty = false;
        state.exportReady = state.batchPreviewed
                            && std::any_of (state.entries.begin(), state.entries.end(),
                                            [] (const FileEntry& e) { return e.processed.ok; });

        auto& summary = state.lastExport;
        summary.present = counts.exported > 0 || counts.failed > 0;
        summary.exported = counts.exported;
        summary.failed = counts.failed;
        summary.withinTolerance = counts.withinTolerance;
        summary.offTarget = counts.offTarget;
        summary.overCeiling = counts.overCeiling;
        summary.clipped = counts.clipped;
        summary.verified = counts.verified;
        summary.outputDirectory = state.settings.outputDirectory;
        summary.reportFiles = outcome.reportFiles;
        summary.reportError = outcome.reportError;
        summary.completedAtMs = juce::Time::currentTimeMillis();
        summary.exportFolder = exportFolder (state.settings, state.batchRoot).getFullPathName();
    }
    setBusy (false);
    notifyStateChanged();
}

bool AppController::revealOutputFolder()
{
    AppSettings settingsCopy;
    juce::String root;
    {
        const juce::ScopedLock sl (lock);
        settingsCopy = state.settings;
        root = state.batchRoot;
    }
    auto chosen = existingFolder (settingsCopy.outputDirectory);
    if (existingFolder (root))
        if (const auto written = exportFolder (settingsCopy, root); written.isDirectory())
            chosen = written;
    if (! chosen)
        return false;
    if (fileManager.openFolder)
        fileManager.openFolder (*chosen);
    return true;
}

bool AppController::revealExportReport()
{
    juce::String reportPath;
    {
        const juce::ScopedLock sl (lock);
        if (state.lastExport.present && ! state.lastExport.reportFiles.isEmpty())
            reportPath = state.lastExport.reportFiles[0];
    }
    if (! juce::File::isAbsolutePath (reportPath) || ! juce::File (reportPath).existsAsFile())
        return false;
    if (fileManager.showFile)
        fileManager.showFile (juce::File (reportPath));
    return true;
}
