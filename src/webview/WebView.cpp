/*
 * Keeps the helper's native window placed, scaled and shown in step with the JUCE component tree,
 * and turns host calls into messages for the helper. Component, peer and visibility callbacks lead
 * to updateEmbedding, placeEmbedding and watchPeer, which share embed, watchedPeer and sentScale.
 * embed is set when a helper reports ready and reset when it is lost, so code here tests it before
 * use. options and lastUrl outlive a helper, and a new one is configured from them. The page is
 * reached through supervisor.send, on the message thread.
 */
#include "webview/WebView.h"

#include "webview/DisplayScale.h"
#include "webview/HelperAvailability.h"
#include "webview/HelperPrelaunch.h"
#include "webview/OverlayMirror.h"
#include "webview/PageJson.h"
#include "webview/PageScripts.h"
#include "webview/WebDataFolder.h"
#include "webview/WindowDropTarget.h"

namespace
{
// isVisible reports a component's own flag only, so the parents are walked too. Unlike isShowing,
// this needs no window and still answers true in a minimised one.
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
    // A new peer means another native window: the scale listener and the drop target have to move
    // to it.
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
                  // A completion may come long after its call, so sendCompletion checks that the
                  // calling helper is still the current one.
                  sendCompletion (page, id, result);
              })
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    const auto folder = options.dataFolder.value_or (WebDataFolder::getDefault());
    // On failure dataFolderInUse stays empty, and helperStarted then configures the helper without
    // a folder.
    if (WebDataFolder::makePrivate (folder).wasOk())
        dataFolderInUse = folder;

    overlays = std::make_unique<OverlayMirror> (*this, [this] (const HelperMessage& m) { supervisor.send (m); });
    placement = std::make_unique<PlacementWatcher> (*this);
    // Started last, because the supervisor's callbacks into this class use dataFolderInUse and
    // overlays.
    supervisor.start();
}

WebView::~WebView()
{
    // The peer belongs to the window and can outlive this view, so it must not keep a pointer to
    // it.
    if (watchedPeer != nullptr)
        watchedPeer->removeScaleFactorListener (this);

    evaluations.dropAll();
    windowDrops.reset();
    // The watcher goes before overlays: its callbacks reach updateScale, which uses overlays
    // without a null test.
    placement.reset();
    embed.reset();
    overlays.reset();
}

bool WebView::areOptionsSupported (const Options& o)
{
    const auto helper = getHelperExecutable (o);
    // The test is whether a verdict exists, not what it says: an early helper that proved unusable
    // answers false here, without a probe.
    if (const auto early = HelperPrelaunch::verdictFor (helper))
        return *early;
    return HelperAvailability::canRun (helper);
}

void WebView::startHelperEarly (const Options& o)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A web view that is not on the screen yet takes its scale from the primary display too.
    HelperPrelaunch::start (launchFor (o, primaryDisplayScale()));
}

void WebView::dropEarlyHelper()
{
    JUCE_ASSERT_MESSAGE_THREAD
    HelperPrelaunch::drop();
}

juce::File WebView::getHelperExecutable (const Options& o)
{
    if (o.helperExecutable.has_value())
        return *o.helperExecutable;

    // The kernel's record of the running program, links resolved: JUCE's own executable location
    // takes a program started through PATH (as bin/sonalto, a link) as relative to the working folder.
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getSiblingFile ("sonalto-webview");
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

    // An address that cannot be sent now is not lost: helperStarted sends lastUrl after the
    // configuration, and updateEmbedding sends it when an unloaded page is shown again.
    if (supervisor.isRunning() && ! unloadedWhileHidden)
        supervisor.send (HelperMessage::of (HelperMessageType::loadUrl).set (LoadUrlField::url, url.toStdString()));
}

void WebView::emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& payload)
{
    // isVisible covers this component's own flag only, so a view inside a hidden parent still
    // sends. Without a committed page under the root (currentPage is -1) the event is dropped, not
    // queued.
    JUCE_ASSERT_MESSAGE_THREAD

    if (isVisible() && options.nativeIntegration && currentPage >= 0)
        emitToPage (eventId.toString(), payload);
}

void WebView::emitEventsIfBrowserIsVisible (const juce::Identifier& eventId, const juce::Array<juce::var>& payloads)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (payloads.isEmpty() || ! isVisible() || ! options.nativeIntegration || currentPage < 0)
        return;
    std::vector<std::string> jsons;
    jsons.reserve ((size_t) payloads.size());
    for (const auto& payload : payloads)
        jsons.push_back (toPageJsonBytes (payload));
    // One message carries the whole batch. Id 0 stands for no waiting callback, as in
    // evaluateJavascript.
    supervisor.send (HelperMessage::of (HelperMessageType::evaluate)
                         .set (EvaluateField::id, 0)
                         .set (EvaluateField::script, PageScripts::makeEmitScript (eventId.toString(), jsons)));
}

void WebView::emitWrittenEventIfBrowserIsVisible (const juce::Identifier& eventId, const PageJsonPayload& writePayload)
{
    // The conditions are tested before the writer is passed on, so a large payload is not written
    // for a hidden view.
    JUCE_ASSERT_MESSAGE_THREAD

    if (isVisible() && options.nativeIntegration && currentPage >= 0)
        emitToPage (eventId.toString(), writePayload);
}

void WebView::evaluateJavascript (const juce::String& script, EvaluationCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! supervisor.isReady())
    {
        if (callback != nullptr)
        {
            // The error is delivered from the message loop, so a callback never runs inside the
            // caller's own evaluateJavascript call. The weak reference keeps the promise that a
            // destroyed view calls nothing.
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

    // Registered before the script is sent, so that the result finds its callback by id.
    const auto id = callback != nullptr ? evaluations.add (std::move (callback)) : 0;
    supervisor.send (HelperMessage::of (HelperMessageType::evaluate).set (EvaluateField::id, id).set (EvaluateField::script, script.toStdString()));
}

void WebView::setBackgroundColour (juce::Colour colour)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (colour == options.backgroundColour)
        return;

    // Kept in options because helperStarted configures each new helper from there, and paint fills
    // with it.
    options.backgroundColour = colour;
    repaint();
    supervisor.send (HelperMessage::of (HelperMessageType::setBackground).set (SetBackgroundField::colour, toRgbaText (colour).toStdString()));
}

void WebView::setFileDropHooks (FileDropHooks hooks)
{
    drops.setHooks (std::move (hooks));
    // The window's drop target exists only while there are hooks, so each change of hooks looks at
    // it again.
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
    // Does nothing in the other states, where a helper is up, starting or already due to be
    // replaced.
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
    // The peer comes first, since a new parent can mean a new window. The visibility check is
    // needed even when the window is the same, as the new parent may be hidden.
    watchPeer();
    updateEmbedding();
}

void WebView::focusGained (FocusChangeType)
{
    // Keyboard focus is passed on to the page's window only while that window is attached;
    // otherwise it stays with this component.
    if (embed != nullptr && embed->getParentComponent() == this)
        embed->grabKeyboardFocus();
}

bool WebView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // JUCE's file drags and the helper's drag messages (handleDrag) feed the same session, so the
    // hooks see one kind of drag.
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
void WebView::setState (HelperState newState, const juce::String& reason)
{
    // Repeats without a reason are swallowed, except for starting: the state begins as starting,
    // so the first helper's start would otherwise never be reported.
    if (newState == state && reason.isEmpty() && newState != HelperState::starting)
        return;

    // Set before the callback, so that getHelperState agrees with what the callback is told.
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
            // While detached, the window got no new bounds from placeEmbedding, so they are set on
            // its return.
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
        // From here goToURL only records its address. For example, hiding sends about:blank, a
        // goToURL meanwhile changes lastUrl, and showing loads that newer address.
        unloadedWhileHidden = true;
        supervisor.send (HelperMessage::of (HelperMessageType::loadUrl).set (LoadUrlField::url, "about:blank"));
    }
    else if (show && unloadedWhileHidden)
    {
        unloadedWhileHidden = false;
        if (lastUrl.isNotEmpty())
            supervisor.send (HelperMessage::of (HelperMessageType::loadUrl).set (LoadUrlField::url, lastUrl.toStdString()));
    }
}

void WebView::placeEmbedding()
{
    if (embed != nullptr && embed->getParentComponent() == this)
    {
        embed->setBounds (getLocalBounds());
        // When only a parent moves, the bounds within this view stay the same and setBounds
        // changes nothing; the native window still has to follow.
        embed->updateEmbeddedBounds();
    }

    // Runs without an embedded window too, since the overlays need the scale as well.
    updateScale();
}

void WebView::watchPeer()
{
    auto* peer = getPeer();
    if (peer == watchedPeer)
        return;

    // The listener is registered with one peer at a time, the one in watchedPeer, which is also
    // the one the destructor removes it from.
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
    // Null means no target is wanted, either for lack of hooks or for lack of a window; an
    // existing target is then removed below.
    auto* peer = drops.hasHooks() ? getPeer() : nullptr;

    if (windowDrops != nullptr && &windowDrops->getPeer() == peer)
        return;

    // The old target is gone before a new one is made, so this view never has two at once.
    windowDrops.reset();

    if (peer != nullptr)
        windowDrops = std::make_unique<WindowDropTarget> (*peer);
}

void WebView::updateScale()
{
    const auto scale = getDeviceScale();

    // handleReady sets sentScale to 0 to get past this test and have the zoom sent to a new
    // helper.
    if (std::abs (scale - sentScale) < 1.0e-4)
        return;

    overlays->setScale (scale);

    // sentScale is left alone here, so the scale still counts as unsent once the helper is ready.
    if (! supervisor.isReady())
        return;

    sentScale = scale;
    // GDK_SCALE is fixed when the helper starts, so a later change of scale can reach the page
    // only through the zoom.
    supervisor.send (HelperMessage::of (HelperMessageType::setZoom).set (SetZoomField::zoom, zoomFor (scale, helperGdkScale)));
}

double WebView::getDeviceScale() const
{
    if (auto* peer = getPeer())
        return peer->getPlatformScaleFactor() * peer->getComponent().getDesktopScaleFactor();

    return primaryDisplayScale();
}

double WebView::primaryDisplayScale()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // A display scale of 2 with a global factor of 1.5 gives 3; with no display, the global factor
    // alone remains.
    return (display != nullptr ? display->scale : 1.0) * (double) juce::Desktop::getInstance().getGlobalScaleFactor();
}

// Puts the helper's serial in the upper 32 bits and the page's generation in the lower: serial 3
// and generation 7 give 12884901895. Equal generations from two helpers thus give different keys.
std::int64_t WebView::pageKey (std::int64_t generation) const
{
    return ((std::int64_t) supervisor.getSerial() << 32) | (generation & 0xffffffff);
}

juce::String WebView::toRgbaText (juce::Colour c)
{
    // Each channel is padded to two digits, or the ones after it would shift: red 10, green 255,
    // blue 0, alpha 128 gives "#0aff0080".
    return "#" + juce::String::toHexString ((int) c.getRed()).paddedLeft ('0', 2)
         + juce::String::toHexString ((int) c.getGreen()).paddedLeft ('0', 2)
         + juce::String::toHexString ((int) c.getBlue()).paddedLeft ('0', 2)
         + juce::String::toHexString ((int) c.getAlpha()).paddedLeft ('0', 2);
}

juce::String WebView::makeInitialisationDataJson() const
{
    auto data = std::make_unique<juce::DynamicObject>();

    for (const auto& [name, value] : options.initialisationData)
    {
        // A name given twice collects its values in order: "dark" then "light" under uiTheme
        // become ["dark", "light"].
        auto list = data->getProperty (name);
        if (! list.isArray())
            list = juce::var (juce::Array<juce::var>());
        list.append (value);
        data->setProperty (name, list);
    }

    juce::Array<juce::var> names;
    for (const auto& name : router.getFunctionNames())
        names.add (name);
    // Set last, so the function list wins over initialisation data of the same name.
    data->setProperty ("__juce__functions", names);

    // The var takes shared ownership of the reference-counted object, so the unique_ptr has to let
    // go of it.
    return toPageJson (juce::var (data.release()));
}
