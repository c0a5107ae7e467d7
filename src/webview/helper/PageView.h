#pragma once

#include "HostLink.h"
#include "HostRequests.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/**
    The WebKit view and everything the page meets: the resource scheme answered by the host, the
    injected scripts, the relay of the page's messages, the navigation rules, script evaluation
    and the load notifications. Main (GTK) thread only.
*/
class PageView
{
public:
    PageView (const PageConfig&, HostLink&);
    ~PageView();

    GtkWidget* getWidget() const noexcept { return GTK_WIDGET (view); }

    void loadUrl (const std::string& url);
    void evaluate (std::int64_t id, const std::string& script);
    void answerResource (std::int64_t id, int status, const std::string& mimeType, std::string body);
    void setZoom (double zoom);
    void setBackground (const std::string& rgba);

private:
    void createContext();
    void createContent();
    void createView();
    bool isUnderRoot (const char* uri) const;
    bool mayNavigateTo (const std::string& uri) const;
    void refuseNavigation (WebKitNavigationAction*, const std::string& uri, bool newWindow);
    static void answerRequest (WebKitURISchemeRequest*, int status, const std::string& mimeType, std::string body);

    static void onSchemeRequest (WebKitURISchemeRequest*, gpointer self);
    static void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
    static gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static GtkWidget* onCreate (WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static void onLoadChanged (WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
    static gboolean onContextMenu (WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
    static void onWebProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void onEvaluated (GObject*, GAsyncResult*, gpointer data);

    HostLink& host;
    PageConfig config;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;

    std::int64_t generation = 0;
    bool loadFailed = false;
    std::int64_t lastRequestId = 0;
    std::map<std::int64_t, WebKitURISchemeRequest*> requests;
    std::vector<gint64> crashReloads; // monotonic times of recent reloads after a crashed page
};
