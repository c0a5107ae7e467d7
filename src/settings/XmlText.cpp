#include "settings/XmlText.h"

#include "settings/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <cctype>
#include <string_view>

namespace
{
// JUCE's reader steps one character past a malformed "&#x" reference even when that character
// ends the text, so only references XML itself allows (digits, then ';') may reach it.
bool characterReferencesAreWellFormed (const char* data, size_t size)
{
    const std::string_view text (data, size);
    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
    {
        auto digitsAt = at + 2;
        const bool hex = digitsAt < size && (text[digitsAt] == 'x' || text[digitsAt] == 'X');
        digitsAt += hex ? 1 : 0;
        auto end = digitsAt;
        while (end < size && (hex ? std::isxdigit ((unsigned char) text[end]) : std::isdigit ((unsigned char) text[end])))
            ++end;
        const auto digits = end - digitsAt;
        if (digits == 0 || digits > (hex ? 8u : 12u) || end >= size || text[end] != ';')
            return false;
    }
    return true;
}

// An entity JUCE does not know comes back as its own name, and one that begins with '<' is then
// read again as XML from a temporary string, past whose end the reader runs. Neither such a
// reference nor a document type (whose entities may expand to anything) is well-formed or needed here.
bool entitiesAreHarmless (const char* data, size_t size)
{
    const std::string_view text (data, size);
    return text.find ("&<") == std::string_view::npos && text.find ("<!DOCTYPE") == std::string_view::npos;
}
} // namespace

bool isReadableAsXmlText (const char* data, size_t size)
{
    if (! isStrictUtf8 (data, size) || ! characterReferencesAreWellFormed (data, size) || ! entitiesAreHarmless (data, size))
        return false;
    auto text = juce::String::fromUTF8 (data, (int) size);
    if (text.startsWithChar (0xfeff)) // a byte order mark
        text = text.substring (1);
    text = text.trimStart();
    if (text.startsWith ("<?"))
        text = text.fromFirstOccurrenceOf ("?>", false, false);
    return ! text.contains ("<?");
}
