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

// "1.2.0-beta.1+build.5": the core before the first "-" after the first character (a leading sign
// stays with atoi's reading), the pre-release after it up to "+", whose build text never counts.
struct VersionText
{
    juce::String core;
    juce::String preRelease;
};

VersionText splitVersion (const juce::String& version)
{
    const auto v = normaliseVersion (version).upToFirstOccurrenceOf ("+", false, false);
    const int dash = v.indexOfChar (1, '-');
    if (dash < 0)
        return { v, {} };
    return { v.substring (0, dash), v.substring (dash + 1) };
}

std::array<int, 3> versionParts (const juce::String& core)
{
    juce::StringArray parts;
    parts.addTokens (core, ".", "");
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

namespace
{
int sign (int difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

bool isNumber (const juce::String& identifier)
{
    return identifier.isNotEmpty() && identifier.containsOnly ("0123456789");
}

// Dot-separated identifiers in turn: numbers by value and before words, words by their characters,
// and a list that runs out first orders first ("beta" < "beta.1").
int comparePreReleases (const juce::String& a, const juce::String& b)
{
    juce::StringArray x, y;
    x.addTokens (a, ".", "");
    y.addTokens (b, ".", "");
    for (int i = 0; i < x.size() && i < y.size(); ++i)
    {
        const bool xNumber = isNumber (x[i]), yNumber = isNumber (y[i]);
        if (xNumber != yNumber)
            return xNumber ? -1 : 1;
        const int order = xNumber ? sign (leadingInteger (x[i]) - leadingInteger (y[i]))
                                  : sign (x[i].compare (y[i]));
        if (order != 0)
            return order;
    }
    return sign (x.size() - y.size());
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto x = splitVersion (a);
    const auto y = splitVersion (b);
    const auto xParts = versionParts (x.core);
    const auto yParts = versionParts (y.core);
    for (size_t i = 0; i < 3; ++i)
        if (xParts[i] != yParts[i])
            return xParts[i] < yParts[i] ? -1 : 1;
    // A pre-release comes before its release, so skipping "0.9.0-beta.1" never skips "0.9.0".
    if (x.preRelease.isEmpty() || y.preRelease.isEmpty())
        return x.preRelease.isEmpty() == y.preRelease.isEmpty() ? 0 : (x.preRelease.isEmpty() ? 1 : -1);
    return comparePreReleases (x.preRelease, y.preRelease);
}
