#include "web/BusyOverlayComponent.h"

namespace
{
constexpr int frameMs = 83;
constexpr float phaseStep = 0.22f;
constexpr float sweep = 4.5238938f;

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    if (! arc.isEmpty())
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

BusyOverlayComponent::BusyOverlayComponent()
{
    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);
    setVisible (false);
}

BusyOverlayComponent::~BusyOverlayComponent()
{
    stopTimer();
}

void BusyOverlayComponent::setPalette (const ThemePalette& p)
{
    palette = p;
    repaint();
}

void BusyOverlayComponent::activate()
{
    if (isVisible())
        return;
    setVisible (true);
    toFront (false);
    startTimer (frameMs);
    repaint();
}

void BusyOverlayComponent::deactivate()
{
    stopTimer();
    setVisible (false);
}

void BusyOverlayComponent::timerCallback()
{
    phase += phaseStep;
    repaint();
}

void BusyOverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (palette.colour (12));
    const auto square = spinnerBounds.isEmpty() ? getLocalBounds().toFloat().withSizeKeepingCentre (80.0f, 80.0f) : spinnerBounds;
    paintSpinner (g, square);
}

void BusyOverlayComponent::paintSpinner (juce::Graphics& g, juce::Rectangle<float> square) const
{
    const auto centre = square.getCentre();
    const auto r = 0.38f * std::min (square.getWidth(), square.getHeight());
    const auto s = std::max (0.055f * size, 2.5f);
    const auto end = phase + sweep;
    const auto light = palette.colour (0).getBrightness() > 0.45f;

    if (light)
    {
        const auto haloRadius = 2.2f * s + r;
        g.setColour (palette.colour (7));
        g.fillEllipse (centre.x - haloRadius, centre.y - haloRadius, haloRadius * 2.0f, haloRadius * 2.0f);
    }
    const auto trail = light ? 0.08f : 0.12f;
    const auto trackOpacity = light ? 0.42f : 0.22f;

    const auto accent = palette.colour (3);
    for (int n = 3; n >= 1; --n)
    {
        const auto alpha = std::min (255, juce::roundToInt (accent.getAlpha() * (float) n * trail));
        g.setColour (accent.withAlpha ((juce::uint8) alpha));
        strokeArc (g, centre, r + 1.4f * (float) n, phase, end, s + 0.6f * (float) n);
    }

    g.setColour ((light ? palette.colour (1) : accent).withAlpha ((juce::uint8) juce::roundToInt (trackOpacity * 255.0f)));
    strokeArc (g, centre, r, 0.0f, 6.2831855f, s);

    g.setColour (accent);
    strokeArc (g, centre, r, phase, end, s);
}
