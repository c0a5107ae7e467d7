#include "webview/HelperFields.h"

#include <limits>

juce::String fieldText (const HelperMessage& m, std::size_t i)
{
    const auto& f = m.field (i);
    // juce::String walks invalid UTF-8 past its end, so such bytes never become one.
    if (f.size() > (std::size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (f.data(), (int) f.size()))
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
