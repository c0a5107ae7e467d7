/*
 * Carries the controller's life cycle, its busy state, the cancelling of a job and the queries. A
 * change follows one path: the state is written under the lock, the lock is released, and then the
 * listeners are told. A generation number and a delayed call end the busy state, a token cuts off
 * the results of a cancelled job, and the alive flag stops calls posted with postIfAlive. Helpers
 * declared as "lock held" rely on their caller for the lock.
 */
#include "controller/AppController.h"

#include "controller/BatchSummaries.h"
#include "controller/StaleOutputDirectory.h"
#include "analysis/GainPlanner.h"
#include "controller/StatusTexts.h"
#include "texts/UiLanguage.h"

AppController::AppController (juce::File settingsFolder) : AppController (std::move (settingsFolder), Options {}) {}

AppController::AppController (juce::File settingsFolder, Options options)
    : store (std::move (settingsFolder)),
      fileManager (std::move (options.fileManager)),
      showWarning (std::move (options.showWarning)),
      systemDark (std::move (options.systemDarkMode)),
      clock (std::move (options.millisecondCounter)),
      busyMinimumMs (std::max (0, options.minimumBusyMs))
{
    state.settings = store.load();
    runner = std::make_unique<BackgroundJobRunner>();
    runner->setStageObserver (std::move (options.jobStageObserver));
    // Made after the runner, because the busy query handed over here reads runner as well as the
    // busy flag.
    preview = std::make_unique<PreviewController> (
        [this] (const juce::String& id, FileEntry& out) { return findEntryById (id, out); },
        [this] { return isBusy(); },
        [alive = aliveToken] (std::function<void()> call) { postIfAlive (alive, std::move (call)); },
        std::move (options.previewDeviceType));

    const juce::ScopedLock sl (lock);
    setCurrentUiLanguage (state.settings.uiLanguage);
    forgetStaleOutputDirectory();
    composeIdleSummary();
    // The ceiling is read from the settings at each call, so a changed setting counts from the
    // next request on; no value means no limiting.
    preview->limitCeiling = [this]() -> std::optional<double> {
        const juce::ScopedLock sl (lock);
        if (! state.settings.limitsPeaks())
            return std::nullopt;
        return (double) state.settings.peakCeilingDb;
    };
    preview->onTransport = [this] (const PreviewTransportSnapshot& snapshot) {
        listeners.call ([this, &snapshot] (Listener& l) { l.previewTransport (*this, snapshot); });
    };
}

// Once shutdown has stopped the work, the listeners go before the preview, so that a late
// transport report reaches nobody. The runner goes last, since the preview's busy query still
// reads it.
AppController::~AppController()
{
    shutdown();
    busyOff.cancel();
    progressDelivery.cancel();
    listeners.clear();
    preview.reset();
    outputFolderChooser.reset();
    runner.reset();
}

void AppController::shutdown()
{
    aliveToken->store (false);
    // Timers already set would still call listeners: a progress report or the busy indicator's end
    // must not reach anyone after shutdown.
    progressDelivery.cancel();
    busyOff.cancel();
    runner->cancel();
    // shutdown may run twice, once by the owner and once from the destructor; the preview is shut
    // down the first time only.
    if (! previewShutDown)
    {
        previewShutDown = true;
        preview->shutdown();
    }
}

void AppController::addListener (Listener* listener)
{
    listeners.add (listener);
}

void AppController::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void AppController::postIfAlive (const AliveToken& alive, std::function<void()> call)
{
    // The flag is tested here and again on delivery, because shutdown can come while the call
    // waits in the message queue. The call holds its own share of the flag, which can thus be read
    // even after the controller is gone.
    if (! alive->load())
        return;
    juce::MessageManager::callAsync ([alive, call = std::move (call)] {
        if (alive->load())
            call();
    });
}

double AppController::nowMs() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

// Turning on takes effect at once, turning off may be delayed. Neither changes the status text,
// and turning off leaves the status level at busy, so the caller has to set a new status itself.
void AppController::setBusy (bool on)
{
    if (on)
    {
        preview->stopPreview (true);
        bool turnedOn = false;
        {
            const juce::ScopedLock sl (lock);
            // Counted up even when already busy, which makes a waiting end stale: an end requested
            // as generation 2 finds 3 after a new request and does nothing. The indicator then
            // stays on without a second notification, and busySinceMs keeps its first start.
            ++state.busyGeneration;
            if (! busy.load())
            {
                busy = true;
                state.busySinceMs = nowMs();
                state.statusLevel = StatusLevel::busy;
                turnedOn = true;
            }
        }
        if (turnedOn)
            notifyBusyChanged (true);
        return;
    }

    int generation = 0;
    {
        const juce::ScopedLock sl (lock);
        if (! busy.load())
            return;
        generation = ++state.busyGeneration;
    }
    endBusyAfterMinimum (generation);
}

void AppController::endBusyAfterMinimum (int generation)
{
    int remaining = 0;
    {
        const juce::ScopedLock sl (lock);
        // A newer busy request, or an end that already happened, wins.
        if (generation != state.busyGeneration || ! busy.load())
            return;
        // With a minimum of 300 ms and busy since 1000, a call at 1120 leaves 180. A timer firing
        // at 1299.6 still leaves 1, because the cast cuts 299.6 to 299, so the state never ends
        // early.
        remaining = busyMinimumMs - (int) (nowMs() - state.busySinceMs);
        if (remaining <= 0)
            busy = false;
    }
    if (remaining <= 0)
    {
        notifyBusyChanged (false);
        return;
    }
    // The indicator stays on for the minimum time; a timer may fire a little early, so the
    // delayed call measures again and waits for the rest when needed.
    busyOff.callAfter (remaining, [this, generation] { endBusyAfterMinimum (generation); });
}

// While the runner still works, the busy state is left on; ending it here would show the
// controller idle during a running job.
void AppController::endStaleJob()
{
    if (runner->isBusy())
        return;
    setBusy (false);
    notifyStateChanged();
}

void AppController::abandonJob()
{
    {
        const juce::ScopedLock sl (lock);
        endJobFields();
        composeIdleSummary();
    }
    setBusy (false);
    notifyStateChanged();
}

// Closes the way to an export: isExportReady stays false until exportReady is set again.
void AppController::clearPreviewResults()
{
    state.batchPreviewed = false;
    state.exportReady = false;
    state.paramsDirty = false;
    state.lastExport = {};
}

void AppController::composeIdleSummary()
{
    const auto line = idleSummary (state.entries);
    setStatus (line.text, line.level);
}

void AppController::beginJobFields (JobKind kind, int total, const juce::String& text)
{
    state.jobKind = kind;
    setProgressFields (0, total, text);
}

void AppController::setProgressFields (int done, int total, const juce::String& text)
{
    state.progressDone = done;
    state.progressTotal = total;
    state.cancellable = true;
    setStatus (text, StatusLevel::busy);
}

// Forgets the statuses kept for a cancel, so restoreEntriesInProgress has to run before this. The
// status text and level stay as they are for the caller to replace.
void AppController::endJobFields()
{
    state.statusBeforeJob.clear();
    state.jobKind = JobKind::none;
    state.progressDone = 0;
    state.progressTotal = 0;
    state.cancellable = false;
}

void AppController::setStatus (const juce::String& text, StatusLevel level)
{
    state.statusText = text;
    state.statusLevel = level;
}

//==============================================================================
void AppController::cancelJob()
{
    if (! isBusy())
        return;
    ++jobToken; // every outstanding result of the job is stale now
    runner->cancel();
    bool analysing = false;
    {
        const juce::ScopedLock sl (lock);
        // Read before endJobFields resets the kind to none; the planning below depends on it.
        analysing = state.jobKind == JobKind::analyze;
        restoreEntriesInProgress();
        endJobFields();
        setStatus (cancelledText(), StatusLevel::warning);
    }
    // Done after the lock is released, as planning works on a copy, and before the state change is
    // announced, so that listeners see the final plans.
    if (analysing)
        planKeptEntries();
    setBusy (false);
    notifyStateChanged();
}

// Entries that already have a result keep it; only those still marked as processing go back. One
// with no remembered status becomes analyzed with an empty message.
void AppController::restoreEntriesInProgress()
{
    for (size_t i = 0; i < state.entries.size(); ++i)
    {
        auto& e = state.entries[i];
        if (e.status != EntryStatus::processing)
            continue;
        const auto before = state.statusBeforeJob.find ((int) i);
        const bool known = before != state.statusBeforeJob.end();
        e.status = known ? before->second.first : EntryStatus::analyzed;
        e.statusMessage = known ? before->second.second : juce::String();
    }
}

// The entries a cancelled analysis stored carry only their provisional plans (no offsets, no
// exclusions, no group gains): plan them as the end of the analysis would have.
void AppController::planKeptEntries()
{
    AppSettings settingsCopy;
    std::vector<FileEntry> planned;
    {
        const juce::ScopedLock sl (lock);
        settingsCopy = state.settings;
        planned = state.entries;
    }
    planAll (planned, settingsCopy);
    // Replaces the whole batch with the planned copy. A change made to the entries since the copy
    // was taken would be lost, so they must change on the message thread only, which this call
    // occupies.
    const juce::ScopedLock sl (lock);
    state.entries = std::move (planned);
}

void AppController::clearBatch()
{
    if (isBusy())
        return;
    preview->stopPreview (true);
    {
        const juce::ScopedLock sl (lock);
        state.entries.clear();
        state.batchRoot.clear();
        state.passedOver.clear();
        clearPreviewResults();
        endJobFields();
        // Composed after the entries are cleared, since the summary is derived from them.
        composeIdleSummary();
    }
    notifyStateChanged();
}

//==============================================================================
bool AppController::isBusy() const noexcept
{
    // The two flags can differ: busy may outlast the job by the minimum time, and the runner may
    // have work while busy is off. Either one blocks the commands that test this.
    return busy.load() || runner->isBusy();
}

bool AppController::hasBatch() const
{
    const juce::ScopedLock sl (lock);
    return ! state.entries.empty();
}

juce::String AppController::statusText() const
{
    const juce::ScopedLock sl (lock);
    return state.statusText;
}

StatusLevel AppController::statusLevel() const
{
    const juce::ScopedLock sl (lock);
    return state.statusLevel;
}

JobKind AppController::jobKind() const
{
    const juce::ScopedLock sl (lock);
    return state.jobKind;
}

int AppController::progressDone() const
{
    const juce::ScopedLock sl (lock);
    return state.progressDone;
}

int AppController::progressTotal() const
{
    const juce::ScopedLock sl (lock);
    return state.progressTotal;
}

bool AppController::isCancellable() const
{
    const juce::ScopedLock sl (lock);
    return state.cancellable && isBusy();
}

bool AppController::isExportReady() const
{
    const juce::ScopedLock sl (lock);
    return state.exportReady && ! state.paramsDirty;
}

bool AppController::isBatchPreviewed() const
{
    const juce::ScopedLock sl (lock);
    return state.batchPreviewed;
}

bool AppController::isParamsDirty() const
{
    const juce::ScopedLock sl (lock);
    return state.paramsDirty;
}

AppSettings AppController::settings() const
{
    const juce::ScopedLock sl (lock);
    return state.settings;
}

juce::String AppController::batchRoot() const
{
    const juce::ScopedLock sl (lock);
    return state.batchRoot;
}

ExportSummary AppController::lastExport() const
{
    const juce::ScopedLock sl (lock);
    return state.lastExport;
}

std::vector<PassedOverFile> AppController::passedOver() const
{
    const juce::ScopedLock sl (lock);
    return state.passedOver;
}

// The reader gets the live batch, not a copy, so references to entries must not be kept after it
// returns. It may call queries, because the lock is recursive, but a slow reader holds up other
// threads that need the lock.
void AppController::withEntries (const std::function<void (const std::vector<FileEntry>&)>& reader) const
{
    const juce::ScopedLock sl (lock);
    reader (state.entries);
}

bool AppController::findEntryById (const juce::String& id, FileEntry& out) const
{
    if (id.isEmpty())
        return false;
    // Strict: "03" or "3a" name no entry, "3 " names entry 3.
    const int index = id.getIntValue();
    // getIntValue reads leading digits and ignores the rest, so the number is turned back into
    // text and compared: "3a" gives 3, then "3", which differs. "-1" passes this test and is
    // refused by the range check below.
    if (juce::String (index) != id.trim())
        return false;
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= (int) state.entries.size())
        return false;
    // A full copy, usable after the lock is released; when the result is false, out is left
    // untouched.
    out = state.entries[(size_t) index];
    return true;
}

//==============================================================================
void AppController::notifyStateChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.call ([this] (Listener& l) { l.appStateChanged (*this); });
}

void AppController::notifyBusyChanged (bool busyNow)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.call ([this, busyNow] (Listener& l) { l.appBusyChanged (*this, busyNow); });
}

// Passes no figures: a listener fetches them through progressDone, progressTotal and statusText,
// so they must be stored before this is called.
void AppController::notifyJobProgress()
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.call ([this] (Listener& l) { l.jobProgress (*this); });
}
