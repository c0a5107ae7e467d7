#include "webview/HelperFields.h"

#include "settings/Utf8Text.h"

juce::String fieldText (const HelperMessage& m, std::size_t i)
{
    const auto& f = m.field (i);
    // juce::String walks invalid UTF-8 past its end, so such bytes never become one.
    if (! isStrictUtf8 (f.data(), f.size()))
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
