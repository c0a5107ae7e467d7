#include "web/HostFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST (HostFont, TheWindowsOwnTextsGetTheSystemsTypefaceForChinese)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto family = useTypefaceWithChineseGlyphs();
    // The tests install a Chinese font (a machine without one keeps JUCE's default).
    ASSERT_TRUE (family.isNotEmpty());
    EXPECT_EQ (useTypefaceWithChineseGlyphs(), family); // once

    // Every default font made after the choice uses it: labels, overlays, the warning box.
    EXPECT_EQ (juce::Font (15.0f).getTypefacePtr()->getName(), family);
}
