#include "update/Versions.h"

#include <array>
#include <climits>

namespace
{
// atoi's reading (blanks, a sign, leading digits) without its undefined overflow: saturates instead.
int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<long long> (value * 10 + (*p - '0'), (long long) INT_MAX + 1);
    value = negative ? -value : value;
    return (int) juce::jlimit<long long> (INT_MIN, INT_MAX, value);
}

std::array<int, 3> versionParts (const juce::String& version)
{
    juce::StringArray parts;
    parts.addTokens (normaliseVersion (version), ".", "");
    std::array<int, 3> numbers {};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        numbers[(size_t) i] = leadingInteger (parts[i]);
    return numbers;
}
} // namespace

juce::String normaliseVersion (const juce::String& version)
{
    auto v = version.trim();
    while (v.startsWithChar ('v') || v.startsWithChar ('V'))
        v = v.substring (1).trim();
    return v;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto x = versionParts (a);
    const auto y = versionParts (b);
    for (size_t i = 0; i < 3; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}
