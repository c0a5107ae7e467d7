#include "cli/OptionRange.h"

#include <cmath>

juce::String outsideRange (const juce::String& option, double value, const juce::String& typed, OptionRange range)
{
    if (value >= range.min && value <= range.max)
        return {};
    const auto bound = [] (double v) { return juce::String (v, v == std::floor (v) ? 0 : 1); };
    const auto valid = std::isinf (range.min)   ? "at most " + bound (range.max)
                     : std::isinf (range.max) ? "at least " + bound (range.min)
                                              : "within " + bound (range.min) + ".." + bound (range.max);
    return option + " needs a value " + valid + ", not '" + typed.trim() + "'";
}
