// The analysis job: start, the coalesced progress, per-entry results and the re-planned batch.

#include "controller/AppController.h"

#include "controller/StatusTexts.h"

void AppController::analyzeAll()
{
    if (isBusy())
        return;
    startAnalysis (false);
}

void AppController::startAnalysis (bool continuing)
{
    AppSettings settingsCopy;
    std::vector<FileEntry> entriesCopy;
    int total = 0;
    {
        const juce::ScopedLock sl (lock);
        if (! state.entries.empty())
        {
            settingsCopy = state.settings;
            entriesCopy = state.entries;
            total = (int) entriesCopy.size();
            clearPreviewResults();
            beginJobFields (JobKind::analyze, total, analyzingProgressText (0, total));
        }
        else
        {
            endJobFields();
        }
    }
    if (total == 0)
    {
        if (continuing)
            setBusy (false);
        return;
    }

    const int token = ++jobToken;
    // A continued import is busy already, and its preview was stopped when it began.
    if (! busy.load())
        setBusy (true);
    if (! continuing)
        notifyStateChanged();

    auto alive = aliveToken;
    const bool started = runner->startAnalysis (
        settingsCopy, std::move (entriesCopy),
        [this, alive, token, total] (int index, const FileEntry& entry) {
            if (analysedResults.add ({ token, index, total, entry }))
                postIfAlive (alive, [this] { deliverAnalysed(); });
        },
        [this, alive, token] (int, int done, int totalCount) {
            // Pool thread: only the mailbox and one posted delivery per interval.
            if (mailbox.store (done, totalCount, token))
                postIfAlive (alive, [this] { progressDelivery.callAfter (progressIntervalMs, [this] { deliverProgress(); }); });
        },
        [this, alive, token] (std::vector<FileEntry> analysed) {
            if (alive->load())
                onAnalysisFinished (token, std::move (analysed));
        });
    if (! started)
        abandonJob();
}

void AppController::deliverProgress()
{
    const auto figures = mailbox.take();
    {
        const juce::ScopedLock sl (lock);
        if (figures.done < 0 || ! isCurrentToken (figures.token) || state.jobKind != JobKind::analyze)
            return;
        setProgressFields (figures.done, figures.total, analyzingProgressText (figures.done, figures.total));
    }
    notifyJobProgress();
}

void AppController::deliverAnalysed()
{
    // Each result as if it had come alone: a listener that cancels makes the rest stale.
    for (const auto& r : analysedResults.take())
        onEntryAnalyzed (r.token, r.index, r.entry, r.total);
}

void AppController::onEntryAnalyzed (int token, int index, const FileEntry& entry, int total)
{
    {
        const juce::ScopedLock sl (lock);
        if (! isCurrentToken (token) || state.jobKind != JobKind::analyze || index < 0
            || index >= (int) state.entries.size())
            return;
        state.entries[(size_t) index] = entry;
    }
    listeners.call ([&] (Listener& l) { l.entryAnalyzed (*this, index, entry, total); });
}

void AppController::onAnalysisFinished (int token, std::vector<FileEntry> analysed)
{
    if (! isCurrentToken (token))
    {
        endStaleJob();
        return;
    }
    mailbox.forget();
    {
        const juce::ScopedLock sl (lock);
        state.entries = std::move (analysed);
        clearPreviewResults();
        endJobFields();
        composeIdleSummary();
    }
    setBusy (false);
    notifyStateChanged();
}
