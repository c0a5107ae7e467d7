#pragma once

#include "bridge/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The veil with a spinner shown over the page while a long job runs (a preview render, an export,
    the first import into an empty batch). Takes clicks, so the page beneath cannot be used; stays
    on top; starts hidden. Message thread only.
*/
class BusyOverlayComponent : public juce::Component,
                             private juce::Timer
{
public:
    BusyOverlayComponent();
    ~BusyOverlayComponent() override;

    void setPalette (const ThemePalette&);
    /** Shows the overlay and starts the spinner (when hidden). */
    void activate();
    /** Stops the spinner and hides the overlay. */
    void deactivate();

    float getPhase() const noexcept { return phase; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void paintSpinner (juce::Graphics&, juce::Rectangle<float> square) const;

    ThemePalette palette = lightThemePalette;
    float phase = 0.0f;
    float size = 48.0f;
    juce::Rectangle<float> spinnerBounds;
};
