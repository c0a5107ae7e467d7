#pragma once

#include "bridge/PageJsonWriter.h"
#include "webview/FileDropSession.h"
#include "webview/HelperSupervisor.h"
#include "webview/NativeCallRouter.h"
#include "webview/PendingEvaluations.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <map>
#include <optional>

class OverlayMirror;
class WindowDropTarget;

/*
    The page protocol (what a page can rely on)
    -------------------------------------------
    Before any script of the page runs, in the top frame of every document under
    getResourceProviderRoot() (and nowhere else), the page finds:

      window.__JUCE__.initialisationData
          An object: every value given with withInitialisationData (name, value) as the only
          element of a list under its name, e.g. { "uiTheme": ["dark"] }, plus
          "__juce__functions": the list of the registered native function names.

      window.__JUCE__.backend
          addEventListener (name, fn)   registers fn for the host's events called name; returns
                                        a token (the array [name, id])
          removeEventListener (token)   unregisters it
          emitEvent (name, payload)     sends an event to the host's listeners for name; the
                                        payload travels as JSON (undefined becomes null)
          emitByBackend (name, jsonText) what the host calls to deliver its events: parses
                                        jsonText once and calls each listener for name with it
                                        (the host may add a third argument, the id of the one
                                        document the event is for; other documents ignore it)

    Native functions: the page emits the event "__juce__invoke" with the payload
    {"name": function name, "params": [arguments...], "resultId": any JSON value}; the host
    answers with the event "__juce__complete" carrying {"promiseId": that resultId, "result":
    the function's value}. Every call is answered exactly once (with null when the host's
    function fails or forgets to answer); unknown names are answered with null at once. After a
    reload, answers meant for the previous page are never delivered to the new one.

    Then the user scripts given with withUserScript run, in the order given, still before the
    page's own scripts.

    Events and results carry JSON only: numbers, strings, booleans, null, lists and objects.
    Resources: every request under the root goes to the resource provider with its path and
    query ("/", "/assets/app.js?v=3"); no answer means 404. fetch and module scripts work within
    the root (the scheme is secure and CORS-enabled there).
*/

/**
    The embedded web view: the page runs in WebKitGTK inside the sonalto-webview helper process,
    whose window is embedded here with XEmbed; the two speak a framed protocol over a socket pair.

    Pages load only from the resource provider's root (a custom URI scheme). Navigation anywhere
    else is refused, as are new windows; http, https and mailto links the user follows are handed
    to the external link handler. Only the top frame of a page under the root can reach the host.

    If the helper dies or cannot start, the view notices at once, tells the helper state callback
    and starts a new helper that reloads the page (a bounded number of times in a row; after that
    the state is failed until restartHelper()).

    Threads: every member function, and every callback given in the options (native functions,
    event listeners, the resource provider, evaluation callbacks, drop hooks), on the message
    thread. A native function's completion may be called from any thread.
*/
class WebView : public juce::Component,
                public juce::FileDragAndDropTarget,
                private HelperSupervisor::Client,
                private juce::ComponentPeer::ScaleFactorListener
{
public:
    struct Resource
    {
        std::vector<std::byte> data;
        juce::String mimeType;
    };

    /** Answers one request path (e.g. "/index.html", "/app.js?v=2"); nothing means 404. */
    using ResourceProvider = std::function<std::optional<Resource> (const juce::String& path)>;
    using NativeFunctionCompletion = NativeCallRouter::NativeFunctionCompletion;
    using NativeFunction = NativeCallRouter::NativeFunction;
    using EventListener = NativeCallRouter::EventListener;
    using EvaluationResult = ScriptResult;
    using EvaluationCallback = std::function<void (const EvaluationResult&)>;

    enum class HelperState
    {
        starting,   // a helper is starting
        running,    // the helper is up and shows the page
        restarting, // the helper was lost; a new one starts shortly
        failed      // the helper was lost too often, or cannot run: no page until restartHelper()
    };

    /** Options in the builder style: each with... returns a changed copy. */
    class Options
    {
    public:
        [[nodiscard]] Options withNativeIntegrationEnabled (bool enabled = true) const;
        /** Without it, hiding the web view unloads the page and showing it loads the page again. */
        [[nodiscard]] Options withKeepPageLoadedWhenBrowserIsHidden (bool keep = true) const;
        [[nodiscard]] Options withInitialisationData (const juce::String& name, const juce::var& value) const;
        [[nodiscard]] Options withUserScript (const juce::String& script) const;
        [[nodiscard]] Options withResourceProvider (ResourceProvider) const;
        [[nodiscard]] Options withNativeFunction (const juce::Identifier& name, NativeFunction) const;
        [[nodiscard]] Options withEventListener (const juce::Identifier& name, EventListener) const;

        /** Where the page's web data lives (default: WebDataFolder::getDefault()). */
        [[nodiscard]] Options withDataFolder (const juce::File&) const;
        [[nodiscard]] Options withBackgroundColour (juce::Colour) const;

        /** The helper executable (default: sonalto-webview beside the running program). */
        [[nodiscard]] Options withHelperExecutable (const juce::File&) const;

        /** The inspector and the context menu; for development builds only. */
        [[nodiscard]] Options withDeveloperTools (bool enabled) const;

        /** Receives the http, https and mailto links the user follows in the page. */
        [[nodiscard]] Options withExternalLinkHandler (std::function<void (const juce::String& url)>) const;

        /** Told when a page has loaded (ok) or failed to (error text). */
        [[nodiscard]] Options withPageLoadCallback (std::function<void (const juce::String& url, bool ok, const juce::String& error)>) const;

        /** Told of every change of the helper's state, with the reason when it was lost. */
        [[nodiscard]] Options withHelperStateCallback (std::function<void (HelperState, const juce::String& reason)>) const;

    private:
        friend class WebView;

        bool nativeIntegration = false;
        bool keepPageLoadedWhenHidden = false;
        std::vector<std::pair<juce::String, juce::var>> initialisationData;
        juce::StringArray userScripts;
        ResourceProvider resourceProvider;
        std::map<juce::String, NativeFunction> nativeFunctions;
        std::multimap<juce::String, EventListener> eventListeners;
        std::optional<juce::File> dataFolder;
        juce::Colour backgroundColour { juce::Colours::white };
        std::optional<juce::File> helperExecutable;
        bool developerTools = false;
        std::function<void (const juce::String&)> externalLinkHandler;
        std::function<void (const juce::String&, bool, const juce::String&)> pageLoadCallback;
        std::function<void (HelperState, const juce::String&)> helperStateCallback;
    };

    /** Starts the helper at once; the page appears when goToURL is called and the helper is up. */
    explicit WebView (const Options&);
    ~WebView() override;

    /** False when the helper executable is missing or the WebKitGTK runtime cannot be loaded. */
    static bool areOptionsSupported (const Options&);

    /**
        Starts the helper these options use now, before any web view exists, so that its start
        (loading WebKit takes a tenth of a second and more) runs beside the program's own. The
        first web view made with the same helper takes it over, and areOptionsSupported answers
        from it without a probe of its own. Call dropEarlyHelper() once no web view is coming.
    */
    static void startHelperEarly (const Options&);
    /** Ends the helper startHelperEarly started if no web view took it. */
    static void dropEarlyHelper();

    /** The helper that options use: the one given, or sonalto-webview beside the running program. */
    static juce::File getHelperExecutable (const Options&);

    /** "sonalto://app/": the address of the resource provider's root. */
    static juce::String getResourceProviderRoot();

    /**
        Loads an address under the root (others are refused by the helper). Kept for restarts.
        A helper still starting gets it straight after its configuration, so the page loads while
        the view is embedded.
    */
    void goToURL (const juce::String& url);

    /** Sends an event to the page's listeners, but only while this component is visible. */
    void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& payload);
    /** The same with a payload that writes itself (a state document straight from the batch). */
    void emitWrittenEventIfBrowserIsVisible (const juce::Identifier& eventId, const PageJsonPayload& writePayload);

    /** Sends each payload as an event of this name, in order, in one script evaluation; only
        while this component is visible. */
    void emitEventsIfBrowserIsVisible (const juce::Identifier& eventId, const juce::Array<juce::var>& payloads);

    /**
        Runs a script in the page. The callback, if given, is called exactly once: with the value,
        with the script's exception, or with an error when there is no helper or it goes away
        first. Callbacks still waiting when the web view is destroyed are not called.
    */
    void evaluateJavascript (const juce::String& script, EvaluationCallback callback = nullptr);

    /** The colour shown where the page has not painted (before it loads, between loads). */
    void setBackgroundColour (juce::Colour);

    /**
        Routes file drags over the web view to the host; the page never receives native drops.
        While hooks are set, this web view also answers the X drag protocol for its whole window
        (WindowDropTarget), so that drag sources show what the window's components decide.
        One web view per window should have hooks.
    */
    void setFileDropHooks (FileDropHooks);
    void clearFileDropHooks();

    /**
        Shows a host component above the page while it is visible (see OverlayMirror). The component
        stays the host's: it is positioned and shown as usual, in any parent of the same window.
    */
    void addOverlay (juce::Component& overlay, bool takesClicks);
    void removeOverlay (juce::Component& overlay);

    /** Starts a new helper after the state became failed (and reloads the page). */
    void restartHelper();

    HelperState getHelperState() const noexcept { return state; }
    int getHelperProcessId() const noexcept { return supervisor.getProcessId(); }

    /** The web data folder in use, or none when nothing is kept (the folder could not be made private). */
    std::optional<juce::File> getDataFolderInUse() const { return dataFolderInUse; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    class PlacementWatcher;

    HelperProcess::Launch helperLaunch() override;
    void helperStarted() override;
    void helperMessage (const HelperMessage&) override;
    void helperLost (const juce::String& reason, bool willRestart) override;
    void nativeScaleFactorChanged (double) override;

    void handleReady (const HelperMessage&);
    void handlePageCommitted (const HelperMessage&);
    void handlePageMessage (const HelperMessage&);
    void handleResourceRequest (const HelperMessage&);
    void handleDrag (const HelperMessage&);
    void sendCompletion (const NativeCallRouter::PageRef&, const juce::var& promiseId, const juce::var& result);
    void emitToPage (const juce::String& eventName, const juce::var& payload, const juce::String& documentId = {});
    void emitToPage (const juce::String& eventName, const PageJsonPayload& writePayload, const juce::String& documentId = {});
    void setState (HelperState, const juce::String& reason = {});
    void updateEmbedding();
    void placeEmbedding();
    void watchPeer();
    void updateDropTarget();
    void updateScale();
    double getDeviceScale() const;
    std::int64_t pageKey (std::int64_t generation) const;
    juce::String makeInitialisationDataJson() const;
    static juce::String toRgbaText (juce::Colour); // "#rrggbbaa", as the helper takes colours
    static HelperProcess::Launch launchFor (const Options&, double deviceScale);
    static double primaryDisplayScale();

    Options options;
    std::optional<juce::File> dataFolderInUse;
    HelperSupervisor supervisor;
    NativeCallRouter router;
    PendingEvaluations evaluations;
    FileDropSession drops;
    std::unique_ptr<OverlayMirror> overlays;
    std::unique_ptr<juce::XEmbedComponent> embed;
    std::unique_ptr<PlacementWatcher> placement;
    std::unique_ptr<WindowDropTarget> windowDrops;
    juce::ComponentPeer* watchedPeer = nullptr;

    HelperState state = HelperState::starting;
    juce::String lastUrl;
    std::int64_t currentPage = -1;   // pageKey of the committed page when it is under the root, else -1
    int helperGdkScale = 1;
    double sentScale = 0.0;
    bool unloadedWhileHidden = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebView)
};
