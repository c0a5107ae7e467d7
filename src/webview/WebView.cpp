#include "webview/WebView.h"

#include "webview/DisplayScale.h"
#include "webview/HelperAvailability.h"
#include "webview/OverlayMirror.h"
#include "webview/PageJson.h"
#include "webview/PageScripts.h"
#include "webview/WebDataFolder.h"
#include "webview/WindowDropTarget.h"

namespace
{
juce::String toRgbaText (juce::Colour c)
{
    return "#" + juce::String::toHexString ((int) c.getRed()).paddedLeft ('0', 2)
         + juce::String::toHexString ((int) c.getGreen()).paddedLeft ('0', 2)
         + juce::String::toHexString ((int) c.getBlue()).paddedLeft ('0', 2)
         + juce::String::toHexString ((int) c.getAlpha()).paddedLeft ('0', 2);
}

std::string toStd (const juce::String& s)
{
    return s.toStdString();
}

juce::StringArray pathsFrom (const HelperMessage& m)
{
    juce::StringArray paths;
    for (std::size_t i = 1; i < m.fields.size(); ++i)
        paths.add (juce::String::fromUTF8 (m.fields[i].data(), (int) m.fields[i].size()));
    return paths;
}

juce::String textOf (const HelperMessage& m, std::size_t i)
{
    const auto& f = m.field (i);
    return juce::String::fromUTF8 (f.data(), (int) f.size());
}

bool isExternalLink (const juce::String& url)
{
    const auto scheme = url.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool isVisibleWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}
} // namespace

/** Keeps the embedded window in place when the web view or any of its parents moves or hides. */
class WebView::PlacementWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit PlacementWatcher (WebView& v) : juce::ComponentMovementWatcher (&v), view (v) {}

    void componentMovedOrResized (bool, bool) override { view.placeEmbedding(); }
    void componentPeerChanged() override { view.watchPeer(); }
    void componentVisibilityChanged() override { view.updateEmbedding(); }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    WebView& view;
};

//==============================================================================
WebView::WebView (const Options& o)
    : options (o),
      supervisor (*this),
      router (o.nativeIntegration ? o.nativeFunctions : std::map<juce::String, NativeFunction>(),
              o.nativeIntegration ? o.eventListeners : std::multimap<juce::String, EventListener>(),
              [this] (const NativeCallRouter::PageRef& page, const juce::var& id, const juce::var& result)
              {
                  sendCompletion (page, id, result);
              })
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    const auto folder = options.dataFolder.value_or (WebDataFolder::getDefault());
    if (WebDataFolder::makePrivate (folder).wasOk())
        dataFolderInUse = folder;

    overlays = std::make_unique<OverlayMirror> (*this, [this] (const HelperMessage& m) { supervisor.send (m); });
    placement = std::make_unique<PlacementWatcher> (*this);
    supervisor.start();
}

WebView::~WebView()
{
    if (watchedPeer != nullptr)
        watchedPeer->removeScaleFactorListener (this);

    evaluations.dropAll();
    windowDrops.reset();
    placement.reset();
    embed.reset();
    overlays.reset();
}

bool WebView::areOptionsSupported (const Options& o)
{
    return HelperAvailability::canRun (getHelperExecutable (o));
}

juce::File WebView::getHelperExecutable (const Options& o)
{
    if (o.helperExecutable.has_value())
        return *o.helperExecutable;

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("sonalto-webview");
}

juce::String WebView::getResourceProviderRoot()
{
    return PageScripts::root;
}

//==============================================================================
void WebView::goToURL (const juce::String& url)
{
    JUCE_ASSERT_MESSAGE_THREAD
    lastUrl = url;

    if (supervisor.isReady() && ! unloadedWhileHidden)
        supervisor.send (makeHelperMessage (HelperMessageType::loadUrl, toStd (url)));
}

void WebView::emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& payload)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isVisible() && options.nativeIntegration && currentPage >= 0)
        emitToPage (eventId.toString(), payload);
}

void WebView::evaluateJavascript (const juce::String& script, EvaluationCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! supervisor.isReady())
    {
        if (callback != nullptr)
        {
            juce::MessageManager::callAsync ([self = juce::WeakReference<WebView> (this), cb = std::move (callback)]
            {
                if (self.get() == nullptr)
                    return;
                EvaluationResult result;
                result.error = "the web view has no page";
                cb (result);
            });
        }
        return;
    }

    const auto id = callback != nullptr ? evaluations.add (std::move (callback)) : 0;
    supervisor.send (makeHelperMessage (HelperMessageType::evaluate, id, toStd (script)));
}

void WebView::setFileDropHooks (FileDropHooks hooks)
{
    drops.setHooks (std::move (hooks));
    updateDropTarget();
}

void WebView::clearFileDropHooks()
{
    drops.clearHooks();
    updateDropTarget();
}

void WebView::addOverlay (juce::Component& overlay, bool takesClicks)
{
    overlays->add (overlay, takesClicks);
}

void WebView::removeOverlay (juce::Component& overlay)
{
    overlays->remove (overlay);
}

void WebView::restartHelper()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (state == HelperState::failed)
        supervisor.start();
}

//==============================================================================
void WebView::paint (juce::Graphics& g)
{
    g.fillAll (options.backgroundColour);
}

void WebView::resized()
{
    placeEmbedding();
    overlays->update();
}

void WebView::visibilityChanged()
{
    updateEmbedding();
}

void WebView::parentHierarchyChanged()
{
    watchPeer();
    updateEmbedding();
}

void WebView::focusGained (FocusChangeType)
{
    if (embed != nullptr && embed->getParentComponent() == this)
        embed->grabKeyboardFocus();
}

bool WebView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return drops.accepts (files);
}

void WebView::fileDragEnter (const juce::StringArray& files, int, int)
{
    drops.enter (files);
}

void WebView::fileDragExit (const juce::StringArray&)
{
    drops.leave();
}

void WebView::filesDropped (const juce::StringArray& files, int, int)
{
    drops.drop (files);
}

//==============================================================================
HelperProcess::Launch WebView::helperLaunch()
{
    HelperProcess::Launch launch;
    launch.executable = getHelperExecutable (options);
    helperGdkScale = splitDisplayScale (getDeviceScale()).gdkScale;
    launch.extraEnvironment.set ("GDK_SCALE", juce::String (helperGdkScale));
    return launch;
}

void WebView::helperStarted()
{
    auto message = makeHelperMessage (HelperMessageType::configure, PageScripts::scheme, PageScripts::root,
                                      dataFolderInUse.has_value() ? toStd (dataFolderInUse->getFullPathName()) : std::string(),
                                      toStd (toRgbaText (options.backgroundColour)), options.developerTools,
                                      zoomFor (getDeviceScale(), helperGdkScale));

    auto addScript = [&message] (const char* world, const juce::String& source)
    {
        message.fields.emplace_back (world);
        message.fields.push_back (toStd (source));
    };

    if (options.nativeIntegration)
    {
        addScript ("", PageScripts::makeBackendScript (makeInitialisationDataJson()));
        addScript (HelperProtocol::bridgeWorld, PageScripts::makeRelayScript());
    }

    for (const auto& script : options.userScripts)
        addScript ("", script);

    supervisor.send (message);
    setState (HelperState::starting);
}

void WebView::helperMessage (const HelperMessage& m)
{
    switch (m.type)
    {
        case HelperMessageType::ready:           handleReady (m); break;
        case HelperMessageType::pageCommitted:   handlePageCommitted (m); break;
        case HelperMessageType::pageMessage:     handlePageMessage (m); break;
        case HelperMessageType::resourceRequest: handleResourceRequest (m); break;

        case HelperMessageType::evaluateResult:
            evaluations.resolve (m.integer (0), textOf (m, 1), textOf (m, 2));
            break;

        case HelperMessageType::pageLoaded:
        case HelperMessageType::pageFailed:
            if (options.pageLoadCallback != nullptr)
                options.pageLoadCallback (textOf (m, 1), m.type == HelperMessageType::pageLoaded, textOf (m, 2));
            break;

        case HelperMessageType::externalLink:
            if (options.externalLinkHandler != nullptr && isExternalLink (textOf (m, 0)))
                options.externalLinkHandler (textOf (m, 0));
            break;

        case HelperMessageType::dragEnter:
        case HelperMessageType::dragLeave:
        case HelperMessageType::drop:
            handleDrag (m);
            break;

        default:
            break; // navigationRefused and anything unknown: nothing to do
    }
}

void WebView::helperLost (const juce::String& reason, bool willRestart)
{
    embed.reset();
    currentPage = -1;
    drops.leave();
    evaluations.failAll ("the web view helper stopped: " + reason);
    setState (willRestart ? HelperState::restarting : HelperState::failed, reason);
}

void WebView::nativeScaleFactorChanged (double)
{
    placeEmbedding();
}

//==============================================================================
void WebView::handleReady (const HelperMessage& m)
{
    helperGdkScale = (int) juce::jmax ((std::int64_t) 1, m.integer (1, 1));
    embed = std::make_unique<juce::XEmbedComponent> ((unsigned long) m.integer (0), true, false);
    sentScale = 0.0;
    updateEmbedding();
    placeEmbedding();
    overlays->resendAll();
    setState (HelperState::running);

    if (lastUrl.isNotEmpty() && ! unloadedWhileHidden)
        supervisor.send (makeHelperMessage (HelperMessageType::loadUrl, toStd (lastUrl)));
}

void WebView::handlePageCommitted (const HelperMessage& m)
{
    currentPage = PageScripts::isUnderRoot (textOf (m, 1)) ? pageKey (m.integer (0)) : -1;
}

void WebView::handlePageMessage (const HelperMessage& m)
{
    // The helper only relays from the top frame under the root; this is the second look.
    if (! options.nativeIntegration || ! PageScripts::isUnderRoot (textOf (m, 1)))
        return;

    if (currentPage < 0 || pageKey (m.integer (0)) != currentPage)
        return;

    router.handlePageMessage (supervisor.getSerial(), textOf (m, 2));
}

void WebView::handleResourceRequest (const HelperMessage& m)
{
    const auto path = PageScripts::resourcePathFor (textOf (m, 1));
    std::optional<Resource> resource;

    if (path.isNotEmpty() && options.resourceProvider != nullptr)
    {
        try
        {
            resource = options.resourceProvider (path);
        }
        catch (...)
        {
            resource.reset(); // a failing provider answers "not found", like a missing file
        }
    }

    if (! resource.has_value())
    {
        supervisor.send (makeHelperMessage (HelperMessageType::resourceReply, m.field (0), 404, "text/plain", "Not Found"));
        return;
    }

    const auto mime = resource->mimeType.isNotEmpty() ? resource->mimeType : juce::String ("application/octet-stream");
    std::string body (reinterpret_cast<const char*> (resource->data.data()), resource->data.size());
    HelperMessage reply;
    reply.type = HelperMessageType::resourceReply;
    reply.fields = { m.field (0), "200", toStd (mime), std::move (body) };
    supervisor.send (reply);
}

void WebView::handleDrag (const HelperMessage& m)
{
    if (m.type == HelperMessageType::dragEnter)
    {
        const auto accepted = drops.enter (pathsFrom (m));
        supervisor.send (makeHelperMessage (HelperMessageType::dragAnswer, m.field (0), accepted));
    }
    else if (m.type == HelperMessageType::dragLeave)
    {
        drops.leave();
    }
    else
    {
        drops.drop (pathsFrom (m));
    }
}

void WebView::sendCompletion (const NativeCallRouter::PageRef& page, const juce::var& promiseId, const juce::var& result)
{
    // Only the helper that carried the call can still hold its page; the page itself ignores an
    // answer addressed to another document (one that was replaced meanwhile).
    if (page.session != supervisor.getSerial() || ! supervisor.isReady())
        return;

    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("promiseId", promiseId);
    payload->setProperty ("result", result);
    emitToPage (NativeCallRouter::completeEvent, juce::var (payload.release()), page.document);
}

void WebView::emitToPage (const juce::String& eventName, const juce::var& payload, const juce::String& documentId)
{
    supervisor.send (makeHelperMessage (HelperMessageType::evaluate, 0,
                                        PageScripts::makeEmitScript (eventName, toPageJsonBytes (payload), documentId)));
}

void WebView::setState (HelperState newState, const juce::String& reason)
{
    if (newState == state && reason.isEmpty() && newState != HelperState::starting)
        return;

    state = newState;

    if (options.helperStateCallback != nullptr)
        options.helperStateCallback (newState, reason);
}

//==============================================================================
void WebView::updateEmbedding()
{
    const auto show = isVisibleWithParents (*this);

    if (embed != nullptr)
    {
        // An embedded native window ignores the visibility of the components around it; taking
        // it out of the window is what hides it, and keeps the page running meanwhile.
        if (show && embed->getParentComponent() != this)
        {
            addAndMakeVisible (*embed);
            placeEmbedding();
        }
        else if (! show && embed->getParentComponent() == this)
        {
            removeChildComponent (embed.get());
        }
    }

    if (options.keepPageLoadedWhenHidden || ! supervisor.isReady())
        return;

    if (! show && ! unloadedWhileHidden)
    {
        unloadedWhileHidden = true;
        supervisor.send (makeHelperMessage (HelperMessageType::loadUrl, "about:blank"));
    }
    else if (show && unloadedWhileHidden)
    {
        unloadedWhileHidden = false;
        if (lastUrl.isNotEmpty())
            supervisor.send (makeHelperMessage (HelperMessageType::loadUrl, toStd (lastUrl)));
    }
}

void WebView::placeEmbedding()
{
    if (embed != nullptr && embed->getParentComponent() == this)
    {
        embed->setBounds (getLocalBounds());
        embed->updateEmbeddedBounds();
    }

    updateScale();
}

void WebView::watchPeer()
{
    auto* peer = getPeer();
    if (peer == watchedPeer)
        return;

    if (watchedPeer != nullptr)
        watchedPeer->removeScaleFactorListener (this);

    watchedPeer = peer;

    if (watchedPeer != nullptr)
        watchedPeer->addScaleFactorListener (this);

    updateDropTarget();
    placeEmbedding();
}

void WebView::updateDropTarget()
{
    auto* peer = drops.hasHooks() ? getPeer() : nullptr;

    if (windowDrops != nullptr && &windowDrops->getPeer() == peer)
        return;

    windowDrops.reset();

    if (peer != nullptr)
        windowDrops = std::make_unique<WindowDropTarget> (*peer);
}

void WebView::updateScale()
{
    const auto scale = getDeviceScale();

    if (std::abs (scale - sentScale) < 1.0e-4)
        return;

    overlays->setScale (scale);

    if (! supervisor.isReady())
        return;

    sentScale = scale;
    supervisor.send (makeHelperMessage (HelperMessageType::setZoom, zoomFor (scale, helperGdkScale)));
}

double WebView::getDeviceScale() const
{
    if (auto* peer = getPeer())
        return peer->getPlatformScaleFactor() * peer->getComponent().getDesktopScaleFactor();

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return (display != nullptr ? display->scale : 1.0) * (double) juce::Desktop::getInstance().getGlobalScaleFactor();
}

std::int64_t WebView::pageKey (std::int64_t generation) const
{
    return ((std::int64_t) supervisor.getSerial() << 32) | (generation & 0xffffffff);
}

juce::String WebView::makeInitialisationDataJson() const
{
    auto data = std::make_unique<juce::DynamicObject>();

    for (const auto& [name, value] : options.initialisationData)
    {
        auto list = data->getProperty (name);
        if (! list.isArray())
            list = juce::var (juce::Array<juce::var>());
        list.append (value);
        data->setProperty (name, list);
    }

    juce::Array<juce::var> names;
    for (const auto& name : router.getFunctionNames())
        names.add (name);
    data->setProperty ("__juce__functions", names);

    return toPageJson (juce::var (data.release()));
}
