#include "PageView.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace
{
constexpr int maxCrashReloadsPerMinute = 3;

bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.compare (0, prefix.size(), prefix) == 0;
}

std::string lowerScheme (const std::string& uri)
{
    auto scheme = uri.substr (0, uri.find (':'));
    std::transform (scheme.begin(), scheme.end(), scheme.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return scheme;
}

GdkRGBA parseRgba (const std::string& text)
{
    const auto c = RgbaColour::fromText (text);
    return { c.red, c.green, c.blue, c.alpha };
}

struct Evaluation
{
    HostLink* host;
    std::int64_t id;
};
} // namespace

PageView::PageView (const PageConfig& c, HostLink& link) : host (link), config (c)
{
    createContext();
    createContent();
    createView();
}

PageView::~PageView()
{
    for (auto& entry : requests)
        g_object_unref (entry.second);
}

void PageView::createContext()
{
    WebKitWebsiteDataManager* data = nullptr;

    if (config.dataFolder.empty())
    {
        data = webkit_website_data_manager_new_ephemeral();
    }
    else
    {
        const auto dataDir = config.dataFolder + "/data";
        const auto cacheDir = config.dataFolder + "/cache";
        data = webkit_website_data_manager_new ("base-data-directory", dataDir.c_str(),
                                                "base-cache-directory", cacheDir.c_str(), nullptr);
    }

    context = webkit_web_context_new_with_website_data_manager (data);
    g_object_unref (data);

    webkit_web_context_register_uri_scheme (context, config.scheme.c_str(), onSchemeRequest, this, nullptr);

    // Secure (for the APIs a page needs) and CORS-enabled (fetch and module scripts) within itself.
    auto* security = webkit_web_context_get_security_manager (context);
    webkit_security_manager_register_uri_scheme_as_secure (security, config.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled (security, config.scheme.c_str());
}

void PageView::createContent()
{
    content = webkit_user_content_manager_new();

    g_signal_connect (content, ("script-message-received::" + std::string (HelperProtocol::messageHandler)).c_str(),
                      G_CALLBACK (onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_in_world (content, HelperProtocol::messageHandler,
                                                                          HelperProtocol::bridgeWorld);

    const auto pattern = config.root + "*";
    const gchar* const allowList[] = { pattern.c_str(), nullptr };

    for (const auto& [world, source] : config.scripts)
    {
        auto* script = world.empty()
            ? webkit_user_script_new (source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr)
            : webkit_user_script_new_for_world (source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(),
                                                allowList, nullptr);
        webkit_user_content_manager_add_script (content, script);
        webkit_user_script_unref (script);
    }
}

void PageView::createView()
{
    auto* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras (settings, config.developerTools);
    webkit_settings_set_enable_write_console_messages_to_stdout (settings, config.developerTools);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    // The page is flat 2D content that paints quickly on the CPU. Accelerated compositing would set
    // up EGL in the web process first, which costs the first frame about 0.3 s without a GPU driver.
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                          "settings", settings, nullptr));
    g_object_unref (settings);
    g_object_ref_sink (view);

    const auto background = parseRgba (config.background);
    webkit_web_view_set_background_color (view, &background);
    webkit_web_view_set_zoom_level (view, config.zoom);

    g_signal_connect (view, "decide-policy", G_CALLBACK (onDecidePolicy), this);
    g_signal_connect (view, "create", G_CALLBACK (onCreate), this);
    g_signal_connect (view, "load-changed", G_CALLBACK (onLoadChanged), this);
    g_signal_connect (view, "load-failed", G_CALLBACK (onLoadFailed), this);
    g_signal_connect (view, "context-menu", G_CALLBACK (onContextMenu), this);
    g_signal_connect (view, "web-process-terminated", G_CALLBACK (onWebProcessTerminated), this);
}

//==============================================================================
void PageView::loadUrl (const std::string& url)
{
    webkit_web_view_load_uri (view, url.c_str());
}

void PageView::evaluate (std::int64_t id, const std::string& script)
{
    webkit_web_view_evaluate_javascript (view, script.data(), static_cast<gssize> (script.size()), nullptr, nullptr,
                                         nullptr, id != 0 ? onEvaluated : nullptr,
                                         id != 0 ? new Evaluation { &host, id } : nullptr);
}

void PageView::onEvaluated (GObject* source, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Evaluation> evaluation (static_cast<Evaluation*> (data));
    GError* error = nullptr;
    auto* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (source), result, &error);

    if (value == nullptr)
    {
        evaluation->host->send (HelperMessage::of (HelperMessageType::evaluateResult)
                                    .set (EvaluateResultField::id, evaluation->id)
                                    .set (EvaluateResultField::status, "exception")
                                    .set (EvaluateResultField::text, error != nullptr ? error->message : "the script failed"));
        g_clear_error (&error);
        return;
    }

    if (jsc_value_is_undefined (value))
    {
        evaluation->host->send (HelperMessage::of (HelperMessageType::evaluateResult)
                                    .set (EvaluateResultField::id, evaluation->id)
                                    .set (EvaluateResultField::status, "ok")
                                    .set (EvaluateResultField::text, ""));
    }
    else if (auto* json = jsc_value_to_json (value, 0))
    {
        evaluation->host->send (HelperMessage::of (HelperMessageType::evaluateResult)
                                    .set (EvaluateResultField::id, evaluation->id)
                                    .set (EvaluateResultField::status, "ok")
                                    .set (EvaluateResultField::text, json));
        g_free (json);
    }
    else
    {
        evaluation->host->send (HelperMessage::of (HelperMessageType::evaluateResult)
                                    .set (EvaluateResultField::id, evaluation->id)
                                    .set (EvaluateResultField::status, "unsupported")
                                    .set (EvaluateResultField::text, ""));
    }

    g_object_unref (value);
}

void PageView::setZoom (double zoom)
{
    if (zoom > 0.0)
        webkit_web_view_set_zoom_level (view, zoom);
}

void PageView::setBackground (const std::string& rgba)
{
    const auto colour = parseRgba (rgba);
    webkit_web_view_set_background_color (view, &colour);
}

//==============================================================================
void PageView::onSchemeRequest (WebKitURISchemeRequest* request, gpointer self)
{
    auto& page = *static_cast<PageView*> (self);
    const std::string uri = webkit_uri_scheme_request_get_uri (request);

    if (! startsWith (uri, page.config.root))
    {
        page.answerRequest (request, 404, "text/plain", "Not Found");
        return;
    }

    const auto id = ++page.lastRequestId;
    page.requests[id] = static_cast<WebKitURISchemeRequest*> (g_object_ref (request));
    page.host.send (HelperMessage::of (HelperMessageType::resourceRequest).set (ResourceRequestField::requestId, id).set (ResourceRequestField::uri, uri));
}

void PageView::answerResource (std::int64_t id, int status, const std::string& mimeType, std::string body)
{
    const auto found = requests.find (id);
    if (found == requests.end())
        return;

    auto* request = found->second;
    requests.erase (found);
    answerRequest (request, status, mimeType, std::move (body));
    g_object_unref (request);
}

void PageView::answerRequest (WebKitURISchemeRequest* request, int status, const std::string& mimeType, std::string body)
{
    auto* owned = new std::string (std::move (body));
    auto* bytes = g_bytes_new_with_free_func (owned->data(), owned->size(),
                                              [] (gpointer p) { delete static_cast<std::string*> (p); }, owned);
    auto* stream = g_memory_input_stream_new_from_bytes (bytes);
    auto* response = webkit_uri_scheme_response_new (stream, static_cast<gint64> (g_bytes_get_size (bytes)));
    webkit_uri_scheme_response_set_status (response, static_cast<guint> (status), status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type (response, mimeType.c_str());

    // As an HTTP server would answer, so that the page's fetch sees the type too.
    auto* headers = soup_message_headers_new (SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append (headers, "Content-Type", mimeType.c_str());
    webkit_uri_scheme_response_set_http_headers (response, headers);
    webkit_uri_scheme_request_finish_with_response (request, response);
    g_object_unref (response);
    g_object_unref (stream);
    g_bytes_unref (bytes);
}

//==============================================================================
void PageView::onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    auto& page = *static_cast<PageView*> (self);
    auto* value = webkit_javascript_result_get_js_value (result);

    if (! jsc_value_is_string (value))
        return;

    // The relay only posts from the top frame of a page under the root; this checks the view too.
    const auto* uri = webkit_web_view_get_uri (page.view);
    if (! page.isUnderRoot (uri))
        return;

    auto* text = jsc_value_to_string (value);
    page.host.send (HelperMessage::of (HelperMessageType::pageMessage)
                       .set (PageField::pageId, page.generation)
                       .set (PageField::uri, uri)
                       .set (PageField::text, text));
    g_free (text);
}

bool PageView::isUnderRoot (const char* uri) const
{
    return uri != nullptr && startsWith (uri, config.root);
}

bool PageView::mayNavigateTo (const std::string& uri) const
{
    return startsWith (uri, config.root) || uri == "about:blank" || uri == "about:srcdoc";
}

gboolean PageView::onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self)
{
    auto& page = *static_cast<PageView*> (self);

    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    {
        // Nothing is downloaded: a response the view cannot show is dropped.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION (decision);
        if (webkit_response_policy_decision_is_mime_type_supported (response))
            webkit_policy_decision_use (decision);
        else
            webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
    const std::string uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));
    const auto newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;

    if (! newWindow && page.mayNavigateTo (uri))
    {
        webkit_policy_decision_use (decision);
        return TRUE;
    }

    webkit_policy_decision_ignore (decision);
    page.refuseNavigation (action, uri, newWindow);
    return TRUE;
}

void PageView::refuseNavigation (WebKitNavigationAction* action, const std::string& uri, bool newWindow)
{
    // Links the user follows out of the page go to the host, which opens them after its own check.
    const auto scheme = lowerScheme (uri);
    const auto followed = webkit_navigation_action_get_navigation_type (action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
                       || (newWindow && webkit_navigation_action_is_user_gesture (action));

    if (followed && (scheme == "http" || scheme == "https" || scheme == "mailto"))
        host.send (HelperMessage::of (HelperMessageType::externalLink).set (LinkField::uri, uri));
    else
        host.send (HelperMessage::of (HelperMessageType::navigationRefused).set (LinkField::uri, uri));
}

GtkWidget* PageView::onCreate (WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr; // no new windows, ever
}

void PageView::onLoadChanged (WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto& page = *static_cast<PageView*> (self);
    const auto* uri = webkit_web_view_get_uri (page.view);

    if (event == WEBKIT_LOAD_STARTED)
    {
        page.loadFailed = false;
    }
    else if (event == WEBKIT_LOAD_COMMITTED)
    {
        ++page.generation;
        page.host.send (HelperMessage::of (HelperMessageType::pageCommitted).set (PageField::pageId, page.generation).set (PageField::uri, uri));
    }
    else if (event == WEBKIT_LOAD_FINISHED && ! page.loadFailed)
    {
        page.host.send (HelperMessage::of (HelperMessageType::pageLoaded).set (PageField::pageId, page.generation).set (PageField::uri, uri));
    }
}

gboolean PageView::onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
{
    // A refused navigation or a load replaced by another is no failure of the page.
    if (g_error_matches (error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        || g_error_matches (error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return FALSE;

    auto& page = *static_cast<PageView*> (self);
    page.loadFailed = true;
    page.host.send (HelperMessage::of (HelperMessageType::pageFailed)
                       .set (PageField::pageId, page.generation)
                       .set (PageField::uri, uri != nullptr ? uri : "")
                       .set (PageField::text, error != nullptr ? error->message : "the page failed to load"));
    return FALSE;
}

gboolean PageView::onContextMenu (WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self)
{
    return static_cast<PageView*> (self)->config.developerTools ? FALSE : TRUE;
}

void PageView::onWebProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
{
    auto& page = *static_cast<PageView*> (self);
    const auto* uri = webkit_web_view_get_uri (page.view);
    page.host.send (HelperMessage::of (HelperMessageType::pageFailed)
                       .set (PageField::pageId, page.generation)
                       .set (PageField::uri, uri != nullptr ? uri : "")
                       .set (PageField::text, "the page's web process ended"));

    // Reload a crashed page, but not in a loop: a page that keeps crashing stays down.
    const auto now = g_get_monotonic_time();
    std::erase_if (page.crashReloads, [now] (gint64 t) { return now - t > 60 * G_USEC_PER_SEC; });

    if (page.isUnderRoot (uri) && (int) page.crashReloads.size() < maxCrashReloadsPerMinute)
    {
        page.crashReloads.push_back (now);
        webkit_web_view_reload (page.view);
    }
}
