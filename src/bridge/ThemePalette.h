#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// The colours the native side paints itself: the window and page background behind the web view,
// the web view's background before the page has painted, and the drop and busy overlays.
// Plain constants; read on the message thread.

/** Fourteen ARGB colours, numbered 0 to 13. Colour 0 is the page background everywhere on the native side. */
struct ThemePalette
{
    static constexpr int numColours = 14;

    std::array<std::uint32_t, numColours> argb {};

    /** Colour i (0 to 13); out of range gives transparent black. */
    juce::Colour colour (int index) const;

    /** The page, window and web view background. */
    juce::Colour background() const { return colour (0); }

    /** Whether a switch between the two palettes needs a repaint: they are compared by colour 0 alone. */
    bool sameBackgroundAs (const ThemePalette& other) const noexcept { return argb[0] == other.argb[0]; }
};

inline constexpr ThemePalette lightThemePalette { { 0xffe0e5ec, 0xff3d4852, 0xff6b7280, 0xff6c63ff, 0xff8b84ff,
                                                    0xff38b2ac, 0xffd97706, 0xffe9edf2, 0xffd4dae3, 0xffcfd5de,
                                                    0xffa3b1c6, 0xffffffff, 0xd0a0aab8, 0xffffffff } };

// The dark accent (3, 4) is a violet like the light one: green stays the colour of a file on target,
// so the highlighted next step never reads as a success. The overlay title (1) is the text colour.
inline constexpr ThemePalette darkThemePalette { { 0xff141820, 0xffeef0f3, 0xff949bab, 0xff8b84ff, 0xffaca7ff,
                                                   0xff34d399, 0xfff87171, 0xff283038, 0xff14171d, 0xff12151a,
                                                   0xff04060c, 0xff3a404e, 0xbe141820, 0xffeef0f3 } };

/** The palette in force: the dark one when the effective theme is dark (the controller's isDarkTheme()). */
const ThemePalette& paletteForTheme (bool isDarkTheme) noexcept;
