// The import command: the runner's collection, duplicates dropped, the first import's root folder,
// the multichannel notice, and the analysis of the new entries as the same busy period.

#include "controller/AppController.h"

#include "controller/ImportedEntries.h"
#include "controller/StatusTexts.h"
#include "controller/TestMode.h"

void AppController::importPaths (const juce::StringArray& paths)
{
    if (isBusy())
        return;
    AppSettings settingsCopy;
    {
        const juce::ScopedLock sl (lock);
        settingsCopy = state.settings;
        beginJobFields (JobKind::import, 0, importingText());
    }
    const int token = ++jobToken;
    setBusy (true);
    notifyStateChanged();

    const bool started = runner->startImport (settingsCopy, paths,
                                              [this, alive = aliveToken, token] (BackgroundJobRunner::ImportResult result) {
                                                  if (alive->load())
                                                      onImportFinished (token, std::move (result));
                                              });
    if (! started)
        abandonJob();
}

void AppController::onImportFinished (int token, BackgroundJobRunner::ImportResult result)
{
    if (! isCurrentToken (token))
    {
        endStaleJob();
        return;
    }
    const auto& multichannel = result.multichannelFiles;
    if (! multichannel.empty())
        raiseMultichannelAlert (multichannel);

    bool keptAny = false;
    {
        const juce::ScopedLock sl (lock);
        state.passedOver = std::move (result.passedOver);
        auto kept = keepNewEntries (state.entries, std::move (result.entries));
        keptAny = ! kept.empty();
        if (! keptAny)
        {
            endJobFields();
            if (multichannel.empty())
                composeIdleSummary();
            else
                setStatus (multichannelSummaryText ((int) multichannel.size()), StatusLevel::warning);
        }
        else
        {
            if (state.entries.empty())
            {
                state.batchRoot = result.rootFolder;
                state.settings.outputDirectory = result.rootFolder;
                store.save (state.settings);
            }
            state.entries.insert (state.entries.end(), std::make_move_iterator (kept.begin()),
                                  std::make_move_iterator (kept.end()));
            clearPreviewResults();
            composeIdleSummary();
        }
    }
    if (! keptAny)
    {
        setBusy (false);
        notifyStateChanged();
        return;
    }
    notifyStateChanged();
    // The analysis sets its own progress text before anyone is told.
    startAnalysis (true);
}

void AppController::raiseMultichannelAlert (const MultichannelFiles& files)
{
    {
        const juce::ScopedLock sl (lock);
        setStatus (multichannelSummaryText ((int) files.size()), StatusLevel::warning);
    }
    notifyStateChanged();

    if (isTestMode())
        appendTestLog ("alert:multichannel_skipped");
    else if (showWarning)
        showWarning (multichannelAlertTitle(), multichannelAlertMessage (files));
}
