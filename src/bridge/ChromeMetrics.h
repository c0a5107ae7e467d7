#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the page is told about the native window chrome and the usable screen area, in logical pixels. */
struct ChromeMetrics
{
    int titleBarInset = 0;
    int windowChromeHeight = 0;
    int workAreaWidth = 0;
    int workAreaHeight = 0;

    bool operator== (const ChromeMetrics&) const = default;
};

/**
    The metrics for a page inside a window (inset 0, chrome 39) or not yet inside one (inset 28,
    chrome 39 when a display exists, else 0). display is the one holding most of the window, or the
    main display when there is no window; the work area is its user area, 0 by 0 without one. Pure.
*/
ChromeMetrics chromeMetricsFor (bool inWindow, const juce::Displays::Display* display);

/** Message thread: finds the DocumentWindow around host (which may be null) and the display for it. */
ChromeMetrics measureChromeMetrics (const juce::Component* host);

/** titleBarInset, windowChromeHeight, workAreaWidth, workAreaHeight, all integers. */
juce::var makeChromeMetricsObject (const ChromeMetrics& metrics);

/** Message thread: the object for the component that shows the page (null: not in a window). */
juce::var makeChromeMetricsObject (const juce::Component* host);
