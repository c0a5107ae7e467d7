#pragma once

#include "controller/DeferredCall.h"
#include "controller/ExportSummary.h"
#include "controller/FileManagerLauncher.h"
#include "controller/JobKind.h"
#include "controller/MultichannelAlert.h"
#include "controller/OrderedListeners.h"
#include "controller/PreviewController.h"
#include "controller/ProgressMailbox.h"
#include "controller/ResultBatch.h"
#include "controller/StatusLevel.h"
#include "jobs/BackgroundJobRunner.h"
#include "settings/SettingsStore.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/**
    Owns the batch, the settings in force and the single job that may run. Commands from the page,
    drag and drop and the file dialogs become jobs on the background runner; their results come back
    to the message thread, where the batch, the status line and the progress are updated and the
    listeners told.

    Threads: every command, every result handler and every listener call runs on the message
    thread. The queries take the controller lock and may be called from any thread; busy reads two
    atomic flags. One recursive lock guards the settings, the batch, the batch root, the status
    fields, the job flags and the export summary; it is never held while listeners run, while the
    planner works on a copy, while a job is started or while the preview engine is called.

    Worker-thread results reach the message thread only while the controller is alive: each carries
    a share of the alive flag (cleared by shutdown) and the token of its job (stale after a cancel or
    a newer job), and is dropped when either says so.
*/
class AppController
{
public:
    /** Observer of the controller; every call comes on the message thread, never with the lock held. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Anything in the state document may have changed. */
        virtual void appStateChanged (AppController&) {}
        /** The busy indicator turned on or off. */
        virtual void appBusyChanged (AppController&, bool busy) {}
        /** Progress or status of the running job changed. */
        virtual void jobProgress (AppController&) {}
        /** The preview transport changed. */
        virtual void previewTransport (AppController&, const PreviewTransportSnapshot&) {}
        /** The analysis result of one entry was stored; total is the batch size at the job's start. */
        virtual void entryAnalyzed (AppController&, int index, const FileEntry&, int total) {}
    };

    /** What the host supplies besides the settings folder. Each part may stay empty. */
    struct Options
    {
        /** The audio device type of the preview; empty: the platform's default output. */
        std::unique_ptr<juce::AudioIODeviceType> previewDeviceType;
        /** How results are shown in the file manager. */
        FileManagerLauncher fileManager = FileManagerLauncher::system();
        /** Shows an asynchronous warning box with an OK button (message thread); empty: none shown. */
        std::function<void (const juce::String& title, const juce::String& message)> showWarning;
        /** The operating system's dark mode; empty: light. */
        std::function<bool()> systemDarkMode;
        /** A monotonic millisecond clock for the busy indicator; empty: the high-resolution counter. */
        std::function<double()> millisecondCounter;
        /** The least time the busy state lasts, so that the page's indicator does not flicker. A host
            with no indicator (the command line) passes 0: busy then ends with the job itself. */
        int minimumBusyMs = AppController::minimumBusyMs;
        /** For tests: told of each stage of every job, on the job's threads (see the runner). */
        BackgroundJobRunner::StageObserver jobStageObserver;
    };

    /** The minimum time the page's busy indicator stays on. */
    static constexpr int minimumBusyMs = 300;
    /** Analysis progress is delivered at most once per this interval. */
    static constexpr int progressIntervalMs = 80;

    /**
        Message thread. Loads the settings from <settingsFolder>/Sonalto/Sonalto.settings (an empty
        folder: defaults, kept in memory), starts the runner, creates the preview, sets the UI
        language and forgets an output directory left in the user's Documents or Desktop folder.
    */
    explicit AppController (juce::File settingsFolder = SettingsStore::defaultApplicationDataFolder());
    AppController (juce::File settingsFolder, Options options);
    /** Shuts down (again) and releases the listeners, the preview, the chooser, the runner, the batch. */
    ~AppController();

    /** Message thread, before destruction: late results are dropped from now on, the running job is
        cancelled and the preview shut down. May be called more than once. */
    void shutdown();

    void addListener (Listener*);
    void removeListener (Listener*);

    // Commands (message thread). Most are ignored while busy; see each.
    /** Imports files and folders, then analyses the new entries. Ignored while busy. */
    void importPaths (const juce::StringArray& paths);
    /** Measures every pending entry and re-plans the batch. Ignored while busy or for an empty batch. */
    void analyzeAll();
    /** Renders every analysed entry in memory and judges it; while busy or with nothing to render,
        only appStateChanged. */
    void previewProcess();
    /** Writes, verifies and reports the levelled files; while busy or before a preview-process run,
        only appStateChanged. */
    void exportAll();
    /** Stops the running job; ignored when not busy. */
    void cancelJob();
    /** Empties the batch; ignored while busy. */
    void clearBatch();
    /** Opens the export folder (or the output directory); false when neither exists. */
    bool revealOutputFolder();
    /** Shows the last export's report file selected; false when there is none. */
    bool revealExportReport();

    // Parameter commands (message thread): each normalises its value, saves the settings on a change
    // and then re-measures, re-plans or does nothing more. All are ignored while busy.
    void setLoudnessMode (bool lufs);
    /** The active target from tenths of a dB, in 0.5 dB steps within -60..0. */
    void setTargetLevel (int tenths);
    void addCustomTargetDb (float db);
    void removeCustomTargetDb (float db);
    void setDetentSlotDb (int slot, float db);
    void setGainMode (bool group);
    void setEntryOffset (int index, float db);
    void setEntryExcluded (int index, bool excluded);
    void setMaxGainUpDb (float db);
    /** A non-finite value keeps the current setting. */
    void setMaxGainDownDb (float db);
    /** A non-finite value keeps the current setting. */
    void setSilenceThresholdDbfs (float dbfs);
    void setUseTruePeakForWarning (bool on);
    void setPeakCeiling (bool enforce, float db);
    /** The true-peak limiter on or off: re-plans (no pull-back to the ceiling while it is on). */
    void setLimitPeaks (bool on);
    void resetAdvancedSettings();
    void setNamingMode (int mode);
    void setExportFormat (ExportFormat format, int bitDepth);
    void setExportVerify (int mode);
    /** Whether levelled copies carry the source's tags and pictures. */
    void setKeepTags (bool on);
    /** Ignored unless the path is an existing folder; an empty bookmark keeps the stored one. */
    void setOutputDirectory (const juce::String& path, const juce::String& bookmark);
    void setUiTheme (bool dark);
    void setFollowSystemTheme (bool on);
    /** 1 English, anything else Chinese. */
    void setUiLanguage (int language);

    /** The effective theme: the system's when following it, else the stored one. */
    bool isDarkTheme() const;
    /** When following the system theme, stores the system's current mode. */
    void applySystemTheme();

    // Queries (any thread; each takes the lock for its own duration, except isBusy).
    /** The controller shows itself busy or the runner has a job. */
    bool isBusy() const noexcept;
    bool hasBatch() const;
    juce::String statusText() const;
    StatusLevel statusLevel() const;
    JobKind jobKind() const;
    int progressDone() const;
    int progressTotal() const;
    bool isCancellable() const;
    /** Export is allowed now (a preview-process run rendered something since the last change). */
    bool isExportReady() const;
    bool isBatchPreviewed() const;
    bool isParamsDirty() const;
    AppSettings settings() const;
    juce::String batchRoot() const;
    ExportSummary lastExport() const;
    /** What the last import found and did not take, with its reasons; cleared with the batch. */
    std::vector<PassedOverFile> passedOver() const;
    /** Runs the function with the batch while the lock is held; it must not call commands. */
    void withEntries (const std::function<void (const std::vector<FileEntry>&)>& reader) const;
    /** Copies the entry with that id (its index as a plain decimal, surrounding blanks allowed). */
    bool findEntryById (const juce::String& id, FileEntry& out) const;

    /** Reads and clears, in one step, the request to send the next state document without entries. */
    bool takeOmitEntriesInNextState() noexcept { return omitEntriesInNextState.exchange (false); }
    bool omitsEntriesInNextState() const noexcept { return omitEntriesInNextState.load(); }

    /** Message thread: the preview of single entries. */
    PreviewController& previewController() noexcept { return *preview; }
    /** Message thread: keeps the asynchronous output-folder chooser alive; a new one replaces the old. */
    std::shared_ptr<void>& outputFolderChooserSlot() noexcept { return outputFolderChooser; }

private:
    using AliveToken = std::shared_ptr<std::atomic<bool>>;
    enum class Consequence
    {
        remeasure,
        replan,
        saveOnly
    };

    /** Everything the controller lock guards (besides the settings store's file). */
    struct State
    {
        AppSettings settings;
        std::vector<FileEntry> entries;
        juce::String batchRoot;
        juce::String statusText;
        StatusLevel statusLevel = StatusLevel::idle;
        JobKind jobKind = JobKind::none;
        int progressDone = 0;
        int progressTotal = 0;
        bool cancellable = false;
        double busySinceMs = 0.0;
        int busyGeneration = 0;
        bool batchPreviewed = false;
        bool exportReady = false;
        bool paramsDirty = false; // reported only: nothing sets it
        ExportSummary lastExport;
        std::vector<PassedOverFile> passedOver; // by the last import
        // What each entry a preview-process or export job took up showed before, for a cancel.
        std::map<int, std::pair<EntryStatus, juce::String>> statusBeforeJob;
    };

    // Posting and job bookkeeping.
    static void postIfAlive (const AliveToken&, std::function<void()>);
    bool isCurrentToken (int token) const noexcept { return token != 0 && token == jobToken.load(); }
    void setBusy (bool);
    void endBusyAfterMinimum (int generation);
    double nowMs() const;
    void endStaleJob();
    void abandonJob();
    void clearPreviewResults();  // lock held
    void composeIdleSummary();   // lock held
    void beginJobFields (JobKind kind, int total, const juce::String& text); // lock held
    void setProgressFields (int done, int total, const juce::String& text); // lock held
    void endJobFields();         // lock held
    void setStatus (const juce::String& text, StatusLevel level); // lock held

    /** One entry's result on its way from the runner's threads, with its job's token and figures. */
    struct AnalysedResult
    {
        int token = 0, index = 0, total = 0;
        FileEntry entry;
    };
    struct OutcomeResult
    {
        int token = 0, index = 0, done = 0, total = 0;
        BackgroundJobRunner::EntryOutcome outcome;
    };

    // Analysis.
    void startAnalysis (bool continuing);
    void deliverAnalysed();
    void deliverProgress();
    void onEntryAnalyzed (int token, int index, const FileEntry& entry, int total);
    void onAnalysisFinished (int token, std::vector<FileEntry> analysed);

    // Import.
    void onImportFinished (int token, BackgroundJobRunner::ImportResult result);
    void raiseMultichannelAlert (const MultichannelFiles& files);

    // Preview-process and export.
    void startPreviewProcessing (int token, const AppSettings& settingsCopy, std::vector<FileEntry> entriesCopy, int count);
    void startExport (int token, const AppSettings& settingsCopy, std::vector<FileEntry> entriesCopy,
                      const juce::String& root);
    BackgroundJobRunner::EntryOutcomeCallback entryOutcomeHandler (int token);
    void deliverOutcomes();
    bool adoptFinishedCheck(); // lock held; false when no entry was checked
    void onEntryOutcome (int token, int index, const BackgroundJobRunner::EntryOutcome& outcome, int done, int total);
    void onPreviewFinished (int token);
    void onExportFinished (int token, const BackgroundJobRunner::ExportOutcome& outcome);

    // Parameters.
    void forgetStaleOutputDirectory(); // construction only
    bool adoptSettings (const AppSettings& changed); // lock held; false while busy
    void applySettings (const AppSettings& changed, Consequence consequence);
    void finishTargetCommand (const AppSettings& changed);
    void invalidateMeasurements (bool silenceMayChange); // lock held
    void replan();
    void planKeptEntries();
    void restoreEntriesInProgress(); // lock held
    bool systemDarkMode() const;

    // Listener calls (never with the lock held).
    void notifyStateChanged();
    void notifyBusyChanged (bool busyNow);
    void notifyJobProgress();

    AliveToken aliveToken = std::make_shared<std::atomic<bool>> (true);
    juce::CriticalSection lock;
    SettingsStore store;
    State state;
    std::atomic<bool> busy { false };
    std::atomic<int> jobToken { 0 };
    std::atomic<bool> omitEntriesInNextState { false };
    ProgressMailbox mailbox;
    ResultBatch<AnalysedResult> analysedResults; // filled on pool threads, each delivered in order
    ResultBatch<OutcomeResult> outcomeResults;
    DeferredCall progressDelivery; // the coalesced analysis progress, one interval after a report
    DeferredCall busyOff;          // the end of the busy indicator's minimum time
    FileManagerLauncher fileManager;
    std::function<void (const juce::String&, const juce::String&)> showWarning;
    std::function<bool()> systemDark;
    std::function<double()> clock;
    int busyMinimumMs = minimumBusyMs;
    bool previewShutDown = false;

    // Released in the reverse order: listeners, preview, chooser, runner (which joins its threads).
    std::unique_ptr<BackgroundJobRunner> runner;
    std::shared_ptr<void> outputFolderChooser;
    std::unique_ptr<PreviewController> preview;
    OrderedListeners<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (AppController)
};
