#pragma once

#include "bridge/BridgePage.h"
#include "bridge/SentWaveformPaths.h"
#include "bridge/ThemePalette.h"
#include "controller/AppController.h"
#include "controller/DeferredCall.h"
#include "update/Feedback.h"
#include "update/ReleaseService.h"
#include "update/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

/**
    The native half of the page protocol: sends the page the state document, busy changes, job
    progress, analysed entries, the preview transport and the end of a window resize; keeps the
    window's background and size limits on the effective theme; runs the start-up update check;
    and provides the page's native functions (WebAppBridgeFunctions.cpp).

    Threads: message thread only, for construction, destruction, every notification and every
    native function. The controller is read through its locked queries; the bridge has no lock.
    Deferred work (the coalesced state delivery, the start-up check, the end of an animated resize,
    update results) reaches the bridge only through a weak reference or its alive token.

    "entryAnalyzed" events come far faster than the page paints while a batch is analysed, and each
    script the page runs costs it a task of its own: so they are held and sent together, each still
    its own event, at most once per display frame (the first of a quiet spell at once). Every other
    event, and the answer of getAppState, sends the held ones first, so the page sees everything in
    the order it happened and no entry ever lands after a document that supersedes it.
*/
class WebAppBridge : public AppController::Listener,
                     public juce::DarkModeSettingListener
{
public:
    using NativeCompletion = std::function<void (juce::var)>;
    using NativeFunction = std::function<void (const juce::Array<juce::var>&, NativeCompletion)>;
    using NativeFunctionList = std::vector<std::pair<juce::Identifier, NativeFunction>>;

    /** What the bridge hands to the outside world; tests pass their own. */
    struct Services
    {
        ReleaseService releases;
        juce::File updatePreferencesFolder = UpdatePreferences::defaultFolder();
        FeedbackSettings feedback = FeedbackSettings::standard();
        /** How openExternalUrl opens an address (the system's browser or mail program). */
        SystemHandlers links = SystemHandlers::system();
    };

    /** The host's file dialogs (their results go to the controller); either may be empty. */
    struct Dialogs
    {
        std::function<void()> browseForFiles;
        /** Opens the output-folder chooser starting at the given folder. */
        std::function<void (const juce::String& currentFolder)> browseOutputDirectory;
    };

    static constexpr double defaultAspectRatio = 1120.0 / 710.0;

    explicit WebAppBridge (AppController&);
    WebAppBridge (AppController&, Services);
    ~WebAppBridge() override;

    // For the host (message thread).
    void attachBrowser (BridgePage*);
    void attachHost (juce::Component*);
    /** The start-up update check, 1200 ms from now; at most once per bridge. */
    void scheduleStartupCall();
    /** Palette for the effective theme; window background and constrainer; chrome metrics script. */
    void applyThemeAndChrome();
    void forgetSentWaveforms() { sentWaveformPaths.clear(); }
    void setDialogs (Dialogs newDialogs) { dialogs = std::move (newDialogs); }

    /** The 43 native functions in their registration order; each completes exactly once, also
        after the bridge is gone (with null). */
    NativeFunctionList nativeFunctions();
    static constexpr const char* bridgeReadyEvent = "bridgeReady";
    /** The page's "bridgeReady": the state document at once. */
    void bridgeReady();

    const ThemePalette& getPalette() const noexcept { return palette; }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return *constrainer; }
    const SentWaveformPaths& getSentWaveformPaths() const noexcept { return sentWaveformPaths; }
    bool isStateChangePending() const noexcept { return stateChangePending; }
    int heldEntryCount() const noexcept { return heldEntries.size(); }

    /** How long "entryAnalyzed" events may be held: about one display frame. */
    static constexpr int entriesIntervalMs = 16;

    // AppController::Listener
    void appStateChanged (AppController&) override;
    void appBusyChanged (AppController&, bool busy) override;
    void jobProgress (AppController&) override;
    void previewTransport (AppController&, const PreviewTransportSnapshot&) override;
    void entryAnalyzed (AppController&, int index, const FileEntry&, int total) override;

    // juce::DarkModeSettingListener
    void darkModeSettingChanged() override;

    /** The chrome metrics script with its four numbers. */
    static juce::String chromeMetricsScript (int titleBarInset, int windowChromeHeight, int workAreaWidth, int workAreaHeight);

private:
    void send (const juce::String& eventId, const juce::var& payload);
    void sendHeldEntries();
    void postStateDelivery();
    void deliverState();
    void runStartupCheck();
    void checkForUpdates();
    void requestWindowSize (const juce::Array<juce::var>& args);
    juce::DocumentWindow* findWindow() const;
    void giveConstrainerTo (juce::DocumentWindow&);
    BridgePage* page() const { return browser.get(); }

    AppController& controller;
    juce::WeakReference<BridgePage> browser;
    juce::Component::SafePointer<juce::Component> host;
    ThemePalette palette = lightThemePalette;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    std::unique_ptr<UpdateChecker> updateChecker;
    UpdateChecker::AliveFlag aliveToken;
    FeedbackSettings feedback;
    SystemHandlers links;
    Dialogs dialogs;
    bool startupCheckDone = false;
    bool manualCheckRunning = false;
    bool startupCheckScheduled = false;
    int lastRequestedWidth = 0;
    int lastRequestedHeight = 0;
    int resizeGeneration = 0;
    bool hadBatch = false;
    bool stateChangePending = false;
    SentWaveformPaths sentWaveformPaths;
    juce::Array<juce::var> heldEntries;
    double lastEntriesSentMs = 0;
    DeferredCall entriesDelivery;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebAppBridge)
    JUCE_DECLARE_NON_COPYABLE (WebAppBridge)
};
