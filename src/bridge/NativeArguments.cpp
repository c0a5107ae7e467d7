#include "bridge/NativeArguments.h"

#include <cmath>
#include <limits>

namespace nativeArgs
{
juce::String text (const juce::Array<juce::var>& args, int i)
{
    return args.size() > i ? args.getReference (i).toString() : juce::String();
}

float number (const juce::Array<juce::var>& args, int i, float fallback)
{
    return args.size() > i ? static_cast<float> (static_cast<double> (args.getReference (i))) : fallback;
}

bool flag (const juce::Array<juce::var>& args, int i, bool fallback)
{
    return args.size() > i ? args.getReference (i).operator bool() : fallback;
}

int leadingInteger (const juce::String& source)
{
    auto p = source.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    std::int64_t value = 0;
    constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1;
    while (*p >= '0' && *p <= '9')
    {
        value = std::min (limit, value * 10 + (p.getAndAdvance() - '0'));
    }
    if (negative)
        value = -value;
    return static_cast<int> (juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

int index (const juce::Array<juce::var>& args, int i)
{
    return leadingInteger (text (args, i));
}

juce::StringArray pathList (const juce::var& argument)
{
    juce::StringArray raw;
    if (auto* list = argument.getArray())
        for (const auto& element : *list)
            raw.add (element.toString());
    else if (argument.isString())
        raw.add (argument.toString());

    juce::StringArray paths;
    for (const auto& path : raw)
        if (auto trimmed = path.trim(); trimmed.isNotEmpty())
            paths.add (trimmed);
    return paths;
}

int roundToEvenInt (float value)
{
    if (std::isnan (value))
        return 0;
    const auto rounded = std::nearbyint (static_cast<double> (value)); // the default mode: ties to even
    return static_cast<int> (juce::jlimit<double> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), rounded));
}
} // namespace nativeArgs
