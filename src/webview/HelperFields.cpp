#include "webview/HelperFields.h"

#include <limits>

namespace
{
// JUCE's check passes overlong and out-of-range sequences, which its strings then size by the
// shorter re-encoding and copy past the end: only the shortest forms up to U+10FFFF pass here.
bool hasOnlyShortestForms (const std::string& text)
{
    for (std::size_t at = 0; at + 1 < text.size(); ++at)
    {
        const auto lead = (unsigned char) text[at], next = (unsigned char) text[at + 1];
        if (lead == 0xc0 || lead == 0xc1 || lead >= 0xf5 || (lead == 0xe0 && next < 0xa0)
            || (lead == 0xf0 && next < 0x90) || (lead == 0xf4 && next > 0x8f))
            return false;
    }
    return text.empty() || (unsigned char) text.back() < 0xc0;
}
} // namespace

juce::String fieldText (const HelperMessage& m, std::size_t i)
{
    const auto& f = m.field (i);
    // juce::String walks invalid UTF-8 past its end, so such bytes never become one.
    if (f.size() > (std::size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (f.data(), (int) f.size()) || ! hasOnlyShortestForms (f))
        return {};
    return juce::String::fromUTF8 (f.data(), (int) f.size());
}

juce::StringArray dragPaths (const HelperMessage& m)
{
    juce::StringArray paths;
    for (auto i = static_cast<std::size_t> (DragField::firstPath); i < m.fields.size(); ++i)
        if (const auto path = fieldText (m, i); path.isNotEmpty())
            paths.add (path);
    return paths;
}
