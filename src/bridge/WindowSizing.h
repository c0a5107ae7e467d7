#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The geometry of a window size the page asks for (requestWindowSize). Pure functions.

namespace windowSizing
{
/** The height the window chrome adds to a requested client height. */
inline constexpr int chromeHeight = 39;
/** The smallest window, whatever the page asks for. */
inline constexpr int minimumWidth = 480;
inline constexpr int minimumHeight = 304;
/** The largest sides the constrainer allows by default, and the largest request taken as it is. */
inline constexpr int maximumSide = 4096;

/** The minimum size for a request of w × outerHeight: the request's proportions scaled up until
    it is at least 480 × 304 in both directions. */
juce::Point<int> minimumSizeFor (int w, int outerHeight);

/**
    Where the window goes for a request of w × outerHeight: centred in the display area (inset by 8
    on each side when it is larger than 16 in both directions), scaled down to fit it with the same
    proportions, and clamped into it. With no display area, the current position with the size.
*/
juce::Rectangle<int> targetBounds (int w, int outerHeight, juce::Rectangle<int> currentBounds,
                                   std::optional<juce::Rectangle<double>> displayUserArea);

/** round() with ties to even, as the sizes are rounded. */
int roundHalfEven (double value);
} // namespace windowSizing
