#pragma once

#include "webview/WireFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    Shows host components above the page. The page is a native window of another process, which
    covers anything the host paints in its place; so each overlay is painted here into an ARGB
    image and the helper composites that image over the page, translucency included.

    While an overlay is visible it is repainted about 30 times a second and sent when its pixels
    or place changed; a hidden overlay costs nothing. An overlay that takes clicks keeps them from
    the page beneath; one that does not lets them through.

    Message thread only. The overlay components belong to the host and may be deleted at any time.
*/
class OverlayMirror : private juce::ComponentListener, private juce::Timer
{
public:
    using Sender = std::function<void (const HelperMessage&)>;

    OverlayMirror (juce::Component& webView, Sender);
    ~OverlayMirror() override;

    void add (juce::Component& overlay, bool takesClicks);
    void remove (juce::Component& overlay);

    /** Device pixels per logical pixel of the page's window. */
    void setScale (double deviceScale);

    /** Sends every visible overlay again (a new helper knows none of them). */
    void resendAll();

    /** Sends what changed now (also called by the timer). */
    void update();

private:
    struct Entry
    {
        juce::Component::SafePointer<juce::Component> component;
        int id = 0;
        bool takesClicks = false;
        bool shown = false;
        juce::Rectangle<int> sentBounds;
        std::string sentPixels;
    };

    void updateEntry (Entry&);
    void hide (Entry&);
    juce::Rectangle<int> deviceBoundsOf (juce::Component&) const;
    void componentVisibilityChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentBeingDeleted (juce::Component&) override;
    void timerCallback() override;

    juce::Component& webView;
    Sender sender;
    std::vector<Entry> entries;
    int lastId = 0;
    double scale = 1.0;
};
