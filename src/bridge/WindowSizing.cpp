#include "bridge/WindowSizing.h"

#include <cmath>

namespace windowSizing
{
int roundHalfEven (double value)
{
    return static_cast<int> (std::nearbyint (value));
}

juce::Point<int> minimumSizeFor (int w, int outerHeight)
{
    const auto s = std::max (static_cast<double> (minimumHeight) / outerHeight, static_cast<double> (minimumWidth) / w);
    return { roundHalfEven (s * w), roundHalfEven (s * outerHeight) };
}

juce::Rectangle<int> targetBounds (int w, int outerHeight, juce::Rectangle<int> currentBounds,
                                   std::optional<juce::Rectangle<double>> displayUserArea)
{
    if (! displayUserArea.has_value())
        return currentBounds.withSize (w, outerHeight);

    auto x = roundHalfEven (displayUserArea->getX());
    auto y = roundHalfEven (displayUserArea->getY());
    auto width = roundHalfEven (displayUserArea->getWidth());
    auto height = roundHalfEven (displayUserArea->getHeight());
    if (width - 16 >= 1 && height - 16 >= 1)
    {
        x += 8;
        y += 8;
        width -= 16;
        height -= 16;
    }

    const auto scale = std::min ({ 1.0, static_cast<double> (width) / std::max (w, 1),
                                   static_cast<double> (height) / std::max (outerHeight, 1) });
    const auto newW = std::max (1, roundHalfEven (w * scale));
    const auto newH = std::max (1, roundHalfEven (outerHeight * scale));

    auto left = x + width / 2 - newW / 2;
    auto top = y + height / 2 - newH / 2;
    if (top + newH > y + height)
        top = y + height - newH;
    if (left + newW > x + width)
        left = x + width - newW;
    top = std::max (top, y);
    left = std::max (left, x);
    return { left, top, newW, newH };
}
} // namespace windowSizing
