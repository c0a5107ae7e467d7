// WebView's side of the helper: what it sends a new helper, and how it answers the helper's
// messages (all on the message thread, delivered by HelperSupervisor).

#include "webview/WebView.h"

#include "webview/DisplayScale.h"
#include "webview/HelperFields.h"
#include "webview/OverlayMirror.h"
#include "webview/PageJson.h"
#include "webview/PageScripts.h"

namespace
{
bool isExternalLink (const juce::String& url)
{
    // Lower-cased because schemes ignore case: "HTTPS:" passes, while "file:" does not.
    const auto scheme = url.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}
} // namespace

// Used both for the early helper and for a view's own, so the two are launched alike. The scale
// goes into the environment because GDK reads GDK_SCALE when the process starts.
HelperProcess::Launch WebView::launchFor (const Options& o, double deviceScale)
{
    HelperProcess::Launch launch;
    launch.executable = getHelperExecutable (o);
    launch.extraEnvironment.set ("GDK_SCALE", juce::String (splitDisplayScale (deviceScale).gdkScale));
    return launch;
}

HelperProcess::Launch WebView::helperLaunch()
{
    const auto scale = getDeviceScale();
    // Taken from the same scale as the launch, because helperStarted computes the first zoom from
    // it before the helper has reported its own factor.
    helperGdkScale = splitDisplayScale (scale).gdkScale;
    return launchFor (options, scale);
}

void WebView::helperStarted()
{
    // The configuration must be the first message: it carries the scripts that have to be in place
    // before any document starts.
    auto message = HelperMessage::of (HelperMessageType::configure);
    message.set (ConfigureField::scheme, PageScripts::scheme)
        .set (ConfigureField::root, PageScripts::root)
        .set (ConfigureField::dataFolder, dataFolderInUse.has_value() ? dataFolderInUse->getFullPathName().toStdString() : std::string())
        .set (ConfigureField::background, toRgbaText (options.backgroundColour).toStdString())
        .set (ConfigureField::developerTools, options.developerTools)
        .set (ConfigureField::zoom, zoomFor (getDeviceScale(), helperGdkScale));

    // A script takes two fields, its world and its source, appended after the named ones. Native
    // integration with one user script makes three scripts, so six more fields.
    auto addScript = [&message] (const char* world, const juce::String& source)
    {
        message.fields.emplace_back (world);
        message.fields.push_back (source.toStdString());
    };

    if (options.nativeIntegration)
    {
        // The backend goes ahead of the user scripts, which can therefore use window.__JUCE__.
        addScript ("", PageScripts::makeBackendScript (makeInitialisationDataJson()));
        addScript (HelperProtocol::bridgeWorld, PageScripts::makeRelayScript());
    }

    for (const auto& script : options.userScripts)
        addScript ("", script);

    supervisor.send (message);

    // The page loads as soon as the helper is configured, while the host embeds its view.
    if (lastUrl.isNotEmpty() && ! unloadedWhileHidden)
        supervisor.send (HelperMessage::of (HelperMessageType::loadUrl).set (LoadUrlField::url, lastUrl.toStdString()));

    // Only starting, though an address may have been sent: running waits for handleReady, when
    // there is a window to embed.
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
            // The id leads back to the callback that evaluateJavascript registered.
            evaluations.resolve (m.integer (EvaluateResultField::id), fieldText (m, EvaluateResultField::status),
                                 fieldText (m, EvaluateResultField::text));
            break;

        case HelperMessageType::pageLoaded:
        case HelperMessageType::pageFailed:
            // Both outcomes share one callback; the message type supplies its ok argument.
            if (options.pageLoadCallback != nullptr)
                options.pageLoadCallback (fieldText (m, PageField::uri), m.type == HelperMessageType::pageLoaded,
                                          fieldText (m, PageField::text));
            break;

        case HelperMessageType::externalLink:
            // Links with other schemes are dropped without telling the host.
            if (options.externalLinkHandler != nullptr && isExternalLink (fieldText (m, LinkField::uri)))
                options.externalLinkHandler (fieldText (m, LinkField::uri));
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
    // The embedded window belonged to the lost helper. Until the next ready message, paint's
    // background colour shows instead.
    embed.reset();
    // Stops host events until a new page is committed. lastUrl and unloadedWhileHidden are kept,
    // since helperStarted decides from them what the next helper loads.
    currentPage = -1;
    if (drops.isActive())
        drops.leave(); // a drag through the lost helper will never end on its own
    // Waiting callbacks get their error before the host hears of the new state.
    evaluations.failAll ("the web view helper stopped: " + reason);
    setState (willRestart ? HelperState::restarting : HelperState::failed, reason);
}

void WebView::nativeScaleFactorChanged (double)
{
    // The new factor is not taken from the argument: getDeviceScale reads it from the peer and
    // multiplies it by the desktop scale.
    placeEmbedding();
}

//==============================================================================
void WebView::handleReady (const HelperMessage& m)
{
    // A missing or zero factor counts as 1. The helper's own report replaces the value assumed at
    // launch.
    helperGdkScale = (int) juce::jmax ((std::int64_t) 1, m.integer (ReadyField::gdkScale, 1));
    // The two flags let the embedded window take keyboard focus and keep it from resizing this
    // component.
    embed = std::make_unique<juce::XEmbedComponent> ((unsigned long) m.integer (ReadyField::plugWindow), true, false);
    // No real scale is near 0, so the next updateScale sends the zoom again, now based on the
    // factor the helper reported.
    sentScale = 0.0;
    updateEmbedding();
    // updateEmbedding places the window only when it attaches it; this call makes sure that a
    // hidden view sends its scale too.
    placeEmbedding();
    // A new helper knows nothing of the overlays its predecessor showed.
    overlays->resendAll();
    // Reported last, so that the host's callback finds the window, the scale and the overlays
    // already dealt with.
    setState (HelperState::running);
}

void WebView::handlePageCommitted (const HelperMessage& m)
{
    // A page outside the root leaves -1, which stops host events to it as well as messages from
    // it.
    currentPage = PageScripts::isUnderRoot (fieldText (m, PageField::uri)) ? pageKey (m.integer (PageField::pageId)) : -1;
}

void WebView::handlePageMessage (const HelperMessage& m)
{
    // The helper only relays from the top frame under the root; this is the second look.
    if (! options.nativeIntegration || ! PageScripts::isUnderRoot (fieldText (m, PageField::uri)))
        return;

    // Messages of a replaced page can still arrive: once page 5 is committed, one sent by page 4
    // no longer matches and is dropped.
    if (currentPage < 0 || pageKey (m.integer (PageField::pageId)) != currentPage)
        return;

    // The serial identifies the helper that carried the call; sendCompletion compares it before
    // answering.
    router.handlePageMessage (supervisor.getSerial(), fieldText (m, PageField::text));
}

void WebView::handleResourceRequest (const HelperMessage& m)
{
    // An address without a resource path gives an empty string, which skips the provider and ends
    // in the 404 reply.
    const auto path = PageScripts::resourcePathFor (fieldText (m, ResourceRequestField::uri));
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
        // Each request gets one reply, found or not, and its id is copied back unchanged so that
        // the helper can match the two.
        supervisor.send (HelperMessage::of (HelperMessageType::resourceReply)
                             .set (ResourceReplyField::requestId, m.field (ResourceRequestField::requestId))
                             .set (ResourceReplyField::status, 404)
                             .set (ResourceReplyField::mimeType, "text/plain")
                             .set (ResourceReplyField::body, "Not Found"));
        return;
    }

    const auto mime = resource->mimeType.isNotEmpty() ? resource->mimeType : juce::String ("application/octet-stream");
    // The string serves as a byte buffer. Its length is given explicitly, because images and other
    // binary data may contain zero bytes.
    std::string body (reinterpret_cast<const char*> (resource->data.data()), resource->data.size());
    supervisor.send (HelperMessage::of (HelperMessageType::resourceReply)
                         .set (ResourceReplyField::requestId, m.field (ResourceRequestField::requestId))
                         .set (ResourceReplyField::status, 200)
                         .set (ResourceReplyField::mimeType, mime.toStdString())
                         .set (ResourceReplyField::body, std::move (body)));
}

void WebView::handleDrag (const HelperMessage& m)
{
    if (m.type == HelperMessageType::dragEnter)
    {
        // Of the three drag messages only dragEnter is answered, under the same drag id, with what
        // the drop session decided.
        const auto accepted = drops.enter (dragPaths (m));
        supervisor.send (HelperMessage::of (HelperMessageType::dragAnswer)
                             .set (DragAnswerField::dragId, m.field (DragField::dragId))
                             .set (DragAnswerField::accept, accepted));
    }
    else if (m.type == HelperMessageType::dragLeave)
    {
        drops.leave();
    }
    else
    {
        // A drop carries its paths again, so they are read from this message and not remembered
        // from dragEnter.
        drops.drop (dragPaths (m));
    }
}

void WebView::sendCompletion (const NativeCallRouter::PageRef& page, const juce::var& promiseId, const juce::var& result)
{
    // Only the helper that carried the call can still hold its page; the page itself ignores an
    // answer addressed to another document (one that was replaced meanwhile).
    if (page.session != supervisor.getSerial() || ! supervisor.isReady())
        return;

    // Unlike the host's events, an answer is sent even while the view is hidden, because the page
    // is waiting for it.
    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("promiseId", promiseId);
    payload->setProperty ("result", result);
    emitToPage (NativeCallRouter::completeEvent, juce::var (payload.release()), page.document);
}

void WebView::emitToPage (const juce::String& eventName, const juce::var& payload, const juce::String& documentId)
{
    // Capturing by reference is enough because the payload is written out before this call
    // returns.
    emitToPage (eventName, [&payload] (PageJsonWriter& json) { writePageJson (json, payload); }, documentId);
}

// Tests nothing itself: callers check beforehand that a page is there to receive the event. With a
// document id, other documents ignore it; without one, whichever page is loaded gets it.
void WebView::emitToPage (const juce::String& eventName, const PageJsonPayload& writePayload, const juce::String& documentId)
{
    supervisor.send (HelperMessage::of (HelperMessageType::evaluate)
                         .set (EvaluateField::id, 0)
                         .set (EvaluateField::script, PageScripts::makeEmitScript (eventName, writePayload, documentId)));
}
