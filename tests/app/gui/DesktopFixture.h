#pragma once

// The real main window (controller, bridge, web view host, the real page in the real helper) in
// this process, in a temporary HOME whose ALSA default device writes to a file, with a file
// manager that only records what it was asked to show. The tests drive the page with real pointer
// and keyboard input (xdotool, at the places the page's own layout reports) or with DOM events,
// and read back the page, the controller, the settings file and the test log.

#include "app/MainWindow.h"
#include "harness/MessageThread.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <optional>

class DesktopFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Opens the main window and waits until the page shows its status bar. */
    void openWindow();
    /** What shutdown does: the content first, then the window. */
    void closeWindow();

    /** Evaluates a script in the page and returns its value (void on failure, which fails the test). */
    juce::var js (const juce::String& script);
    /** Whether the script ran and gave true; no failure when the page is not there (yet). */
    bool quietJs (const juce::String& script);
    /** The element's property, e.g. textContent; void when the element is missing. */
    juce::var property (const juce::String& testId, const juce::String& name);
    bool exists (const juce::String& testId);
    /** The element's centre in the page (scrolled into view first); fails the test without one. */
    juce::Point<int> centreInPage (const juce::String& testId);
    /** A real click by the pointer at the element's centre. */
    void clickReal (const juce::String& testId);
    /** A DOM click event on the element. */
    void clickDom (const juce::String& testId);
    /** Calls a native function through the page's channel, as the page does. */
    void invoke (const juce::String& name, const juce::var& params);
    /** Waits, asking the page, until the script's value is true. */
    bool waitForPage (const juce::String& script, int timeoutMs = 20000);
    /** Waits until the controller is idle with no job. */
    bool waitIdle (int timeoutMs = 60000);

    /** Screenshots of the screen in both languages and both themes, returning to Chinese light. */
    void screenshots (const juce::String& step);
    juce::Image screenshot (const juce::String& name);

    /** Drags paths from another program's window (a GTK drag source) onto the window's centre;
        beforeDrop runs while they are held over it. */
    juce::String dragOntoWindow (const juce::StringArray& paths, const std::function<void()>& beforeDrop = {});

    template <typename Fn>
    auto onController (Fn&& fn)
    {
        return MessageThread::call ([this, &fn] { return fn (window->getMainComponent()->getController()); });
    }

    AppSettings savedSettings() const;
    /** The script's result, or nothing when there is no web view or no answer in time. */
    std::optional<ScriptResult> evaluate (const juce::String& script);
    juce::String launchedLog() const { return temp.file ("launched.log").loadFileAsString(); }
    juce::File alsaOutput() const { return temp.file ("alsa-out.raw"); }
    static juce::File screenshotFolder() { return juce::File (SONALTO_TEST_SCREENSHOT_DIR); }

    TempFolder temp;
    juce::File home;
    bool overlayShownDuringDrag = false;
    std::unique_ptr<MainWindow> window;
};

/** Writes stereo 44.1 kHz 24-bit WAV of a sine with the given RMS level in dBFS. */
juce::File writeTone (const juce::File& file, double rmsDbfs, double seconds, double frequency, int channels = 2);

/** Whether the colours match within tolerance in each channel. */
bool closeColour (juce::Colour a, juce::Colour b, int tolerance = 6);
