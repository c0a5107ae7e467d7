#pragma once

#include "bridge/BridgePage.h"
#include "webview/WebView.h"

/** The bridge's page over the web view: events only while it is visible, scripts always. Lives as
    long as the web view it was given (the host destroys both together). Message thread only. */
class WebViewPage : public BridgePage
{
public:
    explicit WebViewPage (WebView& view) : webView (view) {}

    void emitEventIfBrowserIsVisible (const juce::String& eventId, const juce::var& payload) override
    {
        webView.emitEventIfBrowserIsVisible (eventId, payload);
    }

    void emitEventsIfBrowserIsVisible (const juce::String& eventId, const juce::Array<juce::var>& payloads) override
    {
        webView.emitEventsIfBrowserIsVisible (eventId, payloads);
    }

    void emitWrittenEventIfBrowserIsVisible (const juce::String& eventId, const PageJsonPayload& writePayload) override
    {
        webView.emitWrittenEventIfBrowserIsVisible (eventId, writePayload);
    }

    void evaluateJavascript (const juce::String& script) override { webView.evaluateJavascript (script); }

private:
    WebView& webView;
};
