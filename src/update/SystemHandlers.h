#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    What links and feedback hand to the operating system: its default handler for an address
    (browser or mail program) and the clipboard. Tests pass recorders instead. Message thread only.
*/
struct SystemHandlers
{
    /** Opens an address with the system's default handler; returns whether that succeeded. */
    std::function<bool (const juce::String& url)> launchUrl;
    /** Puts a text on the system clipboard. */
    std::function<void (const juce::String& text)> copyToClipboard;

    /** The real ones: juce::URL::launchInDefaultBrowser and juce::SystemClipboard. */
    static SystemHandlers system();
};
