#pragma once

#include "bridge/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The card shown over the window while files that can be imported are dragged over it. Never
    takes clicks, stays on top, starts hidden. Message thread only.
*/
class ImportDropOverlay : public juce::Component
{
public:
    ImportDropOverlay();

    void setPalette (const ThemePalette&);
    /** Shows or hides the overlay; the same value again does nothing. */
    void setActive (bool);
    bool isActive() const noexcept { return active; }

    void paint (juce::Graphics&) override;

private:
    ThemePalette palette = lightThemePalette;
    bool active = false;
};
