#include "bridge/WebAppBridge.h"

#include "bridge/ChromeMetrics.h"
#include "bridge/EventPayloads.h"
#include "bridge/StateDocument.h"
#include "update/ApplicationVersion.h"
#include "update/UpdatePrompt.h"

WebAppBridge::WebAppBridge (AppController& c) : WebAppBridge (c, Services {}) {}

WebAppBridge::WebAppBridge (AppController& c, Services services)
    : controller (c),
      constrainer (std::make_unique<juce::ComponentBoundsConstrainer>()),
      updateChecker (std::make_unique<UpdateChecker> (std::move (services.releases), services.updatePreferencesFolder)),
      aliveToken (std::make_shared<std::atomic<bool>> (true)),
      feedback (std::move (services.feedback)),
      links (std::move (services.links))
{
    JUCE_ASSERT_MESSAGE_THREAD
    controller.addListener (this);
    juce::Desktop::getInstance().addDarkModeSettingListener (this);
    controller.applySystemTheme();

    constrainer->setFixedAspectRatio (defaultAspectRatio);
    constrainer->setSizeLimits (480, 304, 4096, 4096);
}

WebAppBridge::~WebAppBridge()
{
    sendHeldEntries();
    aliveToken->store (false);
    updateChecker->stop();
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
    controller.removeListener (this);
    masterReference.clear();
}

void WebAppBridge::attachBrowser (BridgePage* newPage)
{
    browser = newPage;
}

void WebAppBridge::attachHost (juce::Component* newHost)
{
    host = newHost;
}

void WebAppBridge::send (const juce::String& eventId, const juce::var& payload)
{
    sendHeldEntries();
    if (auto* target = page())
        target->emitEventIfBrowserIsVisible (eventId, payload);
}

void WebAppBridge::sendHeldEntries()
{
    entriesDelivery.cancel();
    if (heldEntries.isEmpty())
        return;
    const auto payloads = std::move (heldEntries);
    heldEntries.clear();
    lastEntriesSentMs = juce::Time::getMillisecondCounterHiRes();
    if (auto* target = page())
        target->emitEventsIfBrowserIsVisible ("entryAnalyzed", payloads);
}

//==============================================================================
void WebAppBridge::appStateChanged (AppController&)
{
    const auto hasBatchNow = controller.hasBatch();
    if (hadBatch && ! hasBatchNow)
        sentWaveformPaths.clear();
    hadBatch = hasBatchNow;

    postStateDelivery();

    if (! paletteForTheme (controller.isDarkTheme()).sameBackgroundAs (palette))
        applyThemeAndChrome();
}

void WebAppBridge::postStateDelivery()
{
    if (stateChangePending)
        return;
    stateChangePending = true;
    juce::MessageManager::callAsync ([weak = juce::WeakReference<WebAppBridge> (this)]
    {
        if (auto* bridge = weak.get())
        {
            bridge->stateChangePending = false;
            bridge->deliverState();
        }
    });
}

void WebAppBridge::deliverState()
{
    if (page() == nullptr)
        return;
    // Written straight from the batch into the page's script: a var tree of 5 000 entries cost as
    // much again to build, serialise and free on the message thread.
    const auto light = controller.takeOmitEntriesInNextState();
    sendHeldEntries(); // the document supersedes them: they go first
    page()->emitWrittenEventIfBrowserIsVisible ("appStateChanged", [this, light] (PageJsonWriter& json)
    {
        if (light)
            writeLightStateDocument (json, controller);
        else
            writeStateDocument (json, controller, sentWaveformPaths.filter());
    });
}

void WebAppBridge::bridgeReady()
{
    deliverState();
}

void WebAppBridge::appBusyChanged (AppController&, bool busy)
{
    send ("appBusyChanged", makeBusyChangeObject (controller, busy));
    postStateDelivery();
}

void WebAppBridge::jobProgress (AppController&)
{
    send ("jobProgress", makeJobProgressObject (controller));
}

void WebAppBridge::entryAnalyzed (AppController&, int index, const FileEntry& entry, int)
{
    auto payload = makeEntryAnalyzedObject (index, entry);
    sentWaveformPaths.recordSent (index, entry);
    if (page() == nullptr)
        return;
    heldEntries.add (std::move (payload));
    if (entriesDelivery.isPending())
        return;
    const auto sinceLast = juce::Time::getMillisecondCounterHiRes() - lastEntriesSentMs;
    entriesDelivery.callAfter (juce::jlimit (1, entriesIntervalMs, entriesIntervalMs - (int) sinceLast), [this] { sendHeldEntries(); });
}

void WebAppBridge::previewTransport (AppController&, const PreviewTransportSnapshot& snapshot)
{
    send ("previewTransport", makePreviewTransportObject (snapshot));
}

void WebAppBridge::darkModeSettingChanged()
{
    controller.applySystemTheme();
    applyThemeAndChrome();
}

//==============================================================================
juce::DocumentWindow* WebAppBridge::findWindow() const
{
    if (host == nullptr)
        return nullptr;
    if (auto* window = dynamic_cast<juce::DocumentWindow*> (host.getComponent()))
        return window;
    return host->findParentComponentOfClass<juce::DocumentWindow>();
}

void WebAppBridge::giveConstrainerTo (juce::DocumentWindow& window)
{
    // Each setResizable (setConstrainer calls it too) recreates the native window of a window with
    // the system's title bar, which a window manager then maps afresh; so only when something
    // changes.
    if (window.getConstrainer() != constrainer.get())
        window.setConstrainer (constrainer.get());
    if (! window.isResizable())
        window.setResizable (true, true);
}

void WebAppBridge::applyThemeAndChrome()
{
    palette = paletteForTheme (controller.isDarkTheme());

    if (auto* window = findWindow())
    {
        window->setBackgroundColour (palette.background());
        window->repaint();
        giveConstrainerTo (*window);
    }

    if (auto* target = page())
    {
        const auto m = measureChromeMetrics (host.getComponent());
        target->evaluateJavascript (chromeMetricsScript (m.titleBarInset, m.windowChromeHeight, m.workAreaWidth, m.workAreaHeight));
    }
}

juce::String WebAppBridge::chromeMetricsScript (int titleBarInset, int windowChromeHeight, int workAreaWidth, int workAreaHeight)
{
    return juce::String::formatted ("\n"
                                    "if (typeof window.__sonaltoApplyNativeChromeMetrics === 'function') {\n"
                                    "  window.__sonaltoApplyNativeChromeMetrics({\n"
                                    "    titleBarInset: %d,\n"
                                    "    windowChromeHeight: %d,\n"
                                    "    workAreaWidth: %d,\n"
                                    "    workAreaHeight: %d\n"
                                    "  });\n"
                                    "}\n",
                                    titleBarInset, windowChromeHeight, workAreaWidth, workAreaHeight);
}

//==============================================================================
void WebAppBridge::scheduleStartupCall()
{
    if (startupCheckScheduled)
        return;
    startupCheckScheduled = true;
    juce::Timer::callAfterDelay (1200, [weak = juce::WeakReference<WebAppBridge> (this)]
    {
        if (auto* bridge = weak.get(); bridge != nullptr && bridge->aliveToken->load())
            bridge->runStartupCheck();
    });
}

void WebAppBridge::runStartupCheck()
{
    const auto version = currentApplicationVersion();
    updateChecker->checkAutomatically (version, aliveToken, startupCheckDone,
                                       [weak = juce::WeakReference<WebAppBridge> (this), version] (const UpdateInfo& info)
    {
        if (auto* bridge = weak.get())
        {
            bridge->sendHeldEntries();
            sendUpdatePrompt (bridge->page(), "available", version, info);
        }
    });
}
