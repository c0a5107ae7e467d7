#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** The values a numeric option accepts, both ends included; an open end is infinite. */
struct OptionRange
{
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
};

/** At most 0 dBFS: a threshold above full scale would call every file silent. At -100 or lower
    every sample counts. */
inline constexpr OptionRange thresholdRange { -std::numeric_limits<double>::infinity(), 0.0 };

/** "" when the value lies in the range, else the usage error naming the option, the valid range
    and the text as typed. */
juce::String outsideRange (const juce::String& option, double value, const juce::String& typed, OptionRange range);
