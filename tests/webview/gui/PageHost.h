#pragma once

// A window with a WebView showing the test page (tests/webview/page), with native functions and
// listeners that record what the page does. Lives on the message thread: reach it only through
// MessageThread::call.

#include "webview/WebView.h"

#include "support/TestAudio.h"

#include <map>
#include <vector>

class PageHost
{
public:
    using Tweak = std::function<WebView::Options (WebView::Options)>;

    /** Builds the window at (0, 0) with the given size, and loads the test page. */
    explicit PageHost (Tweak tweak = nullptr, juce::Rectangle<int> bounds = { 0, 0, 800, 560 });
    ~PageHost();

    WebView& view() { return *webView; }
    juce::Component& window() { return *top; }

    /** The latest value the page reported under key, or void when none came. */
    juce::var latest (const juce::String& key) const;
    int count (const juce::String& key) const;
    void forget (const juce::String& key) { reports.erase (key); }

    std::vector<WebView::HelperState> states;
    juce::StringArray stateReasons;
    juce::StringArray externalLinks;
    juce::StringArray requestedPaths;
    juce::StringArray slowArguments;
    std::vector<WebView::NativeFunctionCompletion> slowCompletions;
    int pagesLoaded = 0;

    static juce::File pageFolder();
    static juce::File helperExecutable();
    static WebView::Options baseOptions (PageHost& recorder, const juce::File& dataFolder);

private:
    std::optional<WebView::Resource> serve (const juce::String& path);

    TempFolder temp;
    std::map<juce::String, std::vector<juce::var>> reports;
    std::unique_ptr<juce::Component> top;
    std::unique_ptr<WebView> webView;
};

/** Grabs the whole X screen into a PNG with ImageMagick's import; returns the image (invalid on failure). */
juce::Image takeScreenshot (const juce::File& png);

/**
    Takes screenshots into png until the pixel at (x, y) satisfies wanted (the helper paints on
    its own time), for at most timeoutMs; returns the last screenshot (invalid if none was taken).
*/
juce::Image screenshotOnce (const juce::File& png, juce::Point<int> pixel,
                            const std::function<bool (juce::Colour)>& wanted, int timeoutMs = 8000);

/** The colours are the same within tolerance in each channel. */
bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 4);
