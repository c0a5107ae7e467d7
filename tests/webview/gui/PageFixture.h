#pragma once

// A test fixture around one PageHost: builds it on the message thread, waits for the test page
// to report ready, and offers the page's reports and the web view's calls to the test thread.

#include "gui/PageHost.h"
#include "harness/MessageThread.h"

#include <gtest/gtest.h>

class PageFixture : public ::testing::Test
{
protected:
    static constexpr int pageTimeoutMs = 30000;

    /** Options changed for one test; called on the message thread. */
    virtual PageHost::Tweak tweak() { return nullptr; }

    /** The window's bounds, in logical pixels. */
    virtual juce::Rectangle<int> windowBounds() { return { 0, 0, 800, 560 }; }

    void SetUp() override
    {
        host = MessageThread::call ([this] { return std::make_shared<PageHost> (tweak(), windowBounds()); });
        ASSERT_TRUE (waitForReport ("pageReady")) << "the test page never reported ready";
    }

    void TearDown() override
    {
        MessageThread::call ([this] { host.reset(); });
    }

    bool waitForReport (const juce::String& key, int atLeast = 1, int timeoutMs = pageTimeoutMs)
    {
        return MessageThread::waitFor ([this, key, atLeast] { return host->count (key) >= atLeast; }, timeoutMs);
    }

    int reportCount (const juce::String& key)
    {
        return MessageThread::call ([this, key] { return host->count (key); });
    }

    juce::var latest (const juce::String& key)
    {
        return MessageThread::call ([this, key] { return host->latest (key); });
    }

    WebView::EvaluationResult evaluate (const juce::String& script)
    {
        auto result = std::make_shared<std::optional<WebView::EvaluationResult>>();
        MessageThread::call ([this, script, result]
        {
            host->view().evaluateJavascript (script, [result] (const WebView::EvaluationResult& r) { *result = r; });
        });
        EXPECT_TRUE (MessageThread::waitFor ([result] { return result->has_value(); }, pageTimeoutMs));
        return result->value_or (WebView::EvaluationResult {});
    }

    void emit (const juce::String& name, const juce::var& payload = {})
    {
        MessageThread::call ([this, name, payload] { host->view().emitEventIfBrowserIsVisible (name, payload); });
    }

    std::shared_ptr<PageHost> host;
};
