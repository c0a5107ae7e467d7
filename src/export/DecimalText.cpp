#include "export/DecimalText.h"

#include <charconv>

juce::String decimalText (double value, int decimals)
{
    char text[64];
    // Adding 0.0 turns a negative zero into a positive one.
    const auto result = std::to_chars (text, text + sizeof (text), value + 0.0, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return juce::String (value); // only for magnitudes far beyond any level or gain
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::String signedDecimalText (double value, int decimals)
{
    return (value > 0.0 ? "+" : "") + decimalText (value, decimals);
}
