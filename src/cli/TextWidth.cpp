/*
 * Measures text as one or two columns per character and cuts it by the same count, so that both
 * agree.
 */
#include "cli/TextWidth.h"

namespace
{
bool isWide (juce::juce_wchar c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int columnsOf (juce::juce_wchar c)
{
    return isWide (c) ? 2 : 1;
}
} // namespace

int displayWidth (const juce::String& text)
{
    int width = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        width += columnsOf (p.getAndAdvance());
    return width;
}

juce::String cutToWidth (const juce::String& text, int columns)
{
    juce::String kept;
    int width = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Stops before a wide character that would straddle the limit: one narrow and one wide
        // character cut to 2 columns keep the narrow one, since 1 + 2 > 2.
        if (width + columnsOf (c) > columns)
            break;
        width += columnsOf (c);
        kept += juce::String::charToString (c);
    }
    return kept;
}
