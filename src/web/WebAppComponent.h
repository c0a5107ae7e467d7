#pragma once

#include "bridge/WebAppBridge.h"
#include "web/BusyOverlayComponent.h"
#include "web/ImportDropOverlay.h"
#include "web/UiResourceSource.h"
#include "web/WebViewPage.h"
#include "webview/WebView.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The main window's content: the page in the web view, with the bridge between it and the
    controller, the drop and busy overlays, and a plain error text instead of the page when the
    page's files or the web view runtime are missing.

    Message thread only. The controller outlives this component; the bridge, web view and overlays
    go with it, and deferred refreshes find it gone through a weak reference.
*/
class WebAppComponent : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public AppController::Listener
{
public:
    /** What a test or a special start changes; the defaults are the running program's. */
    struct Setup
    {
        UiResourceSource::Locations resources = UiResourceSource::Locations::standard();
        std::optional<juce::File> helperExecutable; // default: beside the program
        WebAppBridge::Services services;
    };

    explicit WebAppComponent (AppController&);
    WebAppComponent (AppController&, Setup);
    ~WebAppComponent() override;

    /**
        Starts the running program's web view helper ahead of the window (WebView::startHelperEarly),
        when there is a page to show; without one no web view process is started. The program's
        WebAppComponent takes it over; WebView::dropEarlyHelper() ends it when none did.
    */
    static void startHelperEarly();

    /** Imports paths as a drop would (the command line's paths come here). */
    void importDropped (const juce::StringArray& paths);

    const ThemePalette& getPalette() const noexcept { return palette; }
    WebView* getWebView() const noexcept { return webView.get(); }
    WebAppBridge& getBridge() noexcept { return *bridge; }
    const juce::Label& getErrorLabel() const noexcept { return errorLabel; }
    ImportDropOverlay* getDropOverlay() const noexcept { return dropOverlay.get(); }
    BusyOverlayComponent* getBusyOverlay() const noexcept { return busyOverlay.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    void appStateChanged (AppController&) override;
    void appBusyChanged (AppController&, bool busy) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    WebView::Options makeOptions (const Setup&);
    void showFailure (const juce::String& text);
    void reevaluateTheme();
    void updateBusyOverlay();
    void setDragActive (bool active);
    void scheduleRefreshes();

    AppController& controller;
    UiResourceSource resources;
    std::unique_ptr<WebAppBridge> bridge;
    ThemePalette palette = lightThemePalette;
    std::unique_ptr<WebView> webView;
    std::unique_ptr<WebViewPage> page;
    std::unique_ptr<ImportDropOverlay> dropOverlay;
    std::unique_ptr<BusyOverlayComponent> busyOverlay;
    juce::Label errorLabel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebAppComponent)
    JUCE_DECLARE_NON_COPYABLE (WebAppComponent)
};
