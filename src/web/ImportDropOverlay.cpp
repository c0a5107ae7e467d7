#include "web/ImportDropOverlay.h"

#include "web/HostFont.h"
#include "web/HostTexts.h"

ImportDropOverlay::ImportDropOverlay()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
}

void ImportDropOverlay::setPalette (const ThemePalette& p)
{
    palette = p;
    repaint();
}

void ImportDropOverlay::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    if (active)
        useTypefaceWithChineseGlyphs();
    setVisible (active);
    repaint();
}

void ImportDropOverlay::paint (juce::Graphics& g)
{
    if (! active)
        return;

    g.fillAll (palette.colour (0).withAlpha ((juce::uint8) 209));

    const juce::Rectangle<float> card (24.0f, 24.0f, (float) std::max (getWidth() - 48, 0), (float) std::max (getHeight() - 48, 0));
    g.setColour (palette.colour (7).withAlpha ((juce::uint8) 240));
    g.fillRoundedRectangle (card, 14.0f);
    g.setColour (palette.colour (3).withAlpha ((juce::uint8) 140));
    g.drawRoundedRectangle (card, 14.0f, 2.0f);

    auto area = card.toNearestInt();
    const auto titleArea = area.removeFromTop (juce::roundToInt (card.getHeight() * 0.55f));
    g.setColour (palette.colour (1));
    g.setFont (juce::Font (18.0f));
    g.drawFittedText (dropOverlayTitle(), titleArea, juce::Justification::centred, 2);
    g.setColour (palette.colour (2));
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (dropOverlayHint(), area, juce::Justification::centred, 3);
}
