#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    JUCE's default typeface on Linux has no Chinese glyphs, and JUCE 7 reads no font collection
    (.ttc), where distributions keep their Chinese fonts; so the window's own texts (the failure
    texts, the drop overlay, the warning box) showed boxes in Chinese. Asks fontconfig for the font
    it would use for Chinese text and makes it JUCE's default sans-serif typeface, once. Returns that
    font's family, or an empty string when the system has none. Message thread.
*/
juce::String useTypefaceWithChineseGlyphs();
