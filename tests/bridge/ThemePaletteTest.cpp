#include "bridge/ThemePalette.h"

#include <gtest/gtest.h>

TEST (ThemePalette, DarkThemeGetsTheDarkPalette)
{
    EXPECT_EQ (&paletteForTheme (true), &darkThemePalette);
    EXPECT_EQ (&paletteForTheme (false), &lightThemePalette);
    EXPECT_EQ (paletteForTheme (true).background(), juce::Colour (0xff141820));
    EXPECT_EQ (paletteForTheme (false).background(), juce::Colour (0xffe0e5ec));
}

TEST (ThemePalette, OnlyTheBusyVeilIsTranslucent)
{
    const std::pair<const ThemePalette*, juce::uint8> palettes[] = { { &lightThemePalette, 0xd0 }, { &darkThemePalette, 0xbe } };
    for (const auto& [palette, veilAlpha] : palettes)
    {
        for (int i = 0; i < ThemePalette::numColours; ++i)
            EXPECT_EQ (palette->colour (i).getAlpha(), i == 12 ? veilAlpha : 0xff) << "colour " << i;
        EXPECT_EQ (palette->colour (-1), juce::Colour());
        EXPECT_EQ (palette->colour (14), juce::Colour());
    }
}

TEST (ThemePalette, NativeColoursOfBothPalettes)
{
    struct Case
    {
        int index;
        juce::uint32 light, dark;
    };
    // The colours the native side paints: background, overlay texts, accent, card, veil.
    const Case cases[] = { { 0, 0xffe0e5ec, 0xff141820 }, { 1, 0xff3d4852, 0xffeef0f3 }, { 2, 0xff6b7280, 0xff949bab },
                           { 3, 0xff6c63ff, 0xff8b84ff }, { 7, 0xffe9edf2, 0xff283038 }, { 12, 0xd0a0aab8, 0xbe141820 },
                           { 13, 0xffffffff, 0xffeef0f3 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (lightThemePalette.colour (c.index), juce::Colour (c.light)) << c.index;
        EXPECT_EQ (darkThemePalette.colour (c.index), juce::Colour (c.dark)) << c.index;
    }
}

TEST (ThemePalette, ARepaintIsDecidedByTheBackgroundAlone)
{
    auto tinted = lightThemePalette;
    tinted.argb[5] = 0xff000000;
    EXPECT_TRUE (tinted.sameBackgroundAs (lightThemePalette));
    EXPECT_FALSE (darkThemePalette.sameBackgroundAs (lightThemePalette));
}

// The page keeps the same two palettes (ui/src/lib/theme.ts) so that its surfaces match the native
// ones from the first frame; this fails when either side changes without the other.
TEST (ThemePalette, ThePageHoldsTheSamePalettes)
{
    const auto source = juce::File (SONALTO_SOURCE_DIR).getChildFile ("ui/src/lib/theme.ts").loadFileAsString();
    ASSERT_TRUE (source.isNotEmpty());
    const auto block = source.fromFirstOccurrenceOf ("NATIVE_PALETTES", false, false).upToFirstOccurrenceOf ("};", false, false);
    const std::pair<const char*, const ThemePalette*> palettes[] = { { "light:", &lightThemePalette }, { "dark:", &darkThemePalette } };
    for (const auto& [key, palette] : palettes)
    {
        const auto list = block.fromFirstOccurrenceOf (key, false, false).fromFirstOccurrenceOf ("[", false, false)
                              .upToFirstOccurrenceOf ("]", false, false);
        juce::StringArray values;
        values.addTokens (list, ", \n", "");
        values.removeEmptyStrings();
        ASSERT_EQ (values.size(), ThemePalette::numColours) << key;
        for (int i = 0; i < ThemePalette::numColours; ++i)
            EXPECT_EQ ((juce::uint32) values[i].trim().getHexValue64(), palette->argb[(size_t) i]) << key << " colour " << i;
    }
}
