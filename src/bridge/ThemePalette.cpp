#include "bridge/ThemePalette.h"

juce::Colour ThemePalette::colour (int index) const
{
    if (index < 0 || index >= numColours)
        return {};
    return juce::Colour (argb[(size_t) index]);
}

const ThemePalette& paletteForTheme (bool isDarkTheme) noexcept
{
    return isDarkTheme ? darkThemePalette : lightThemePalette;
}
