#include "settings/XmlText.h"

#include <juce_core/juce_core.h>

bool isReadableAsXmlText (const char* data, size_t size)
{
    if (! juce::CharPointer_UTF8::isValidString (data, (int) size))
        return false;
    auto text = juce::String::fromUTF8 (data, (int) size);
    if (text.startsWithChar (0xfeff)) // a byte order mark
        text = text.substring (1);
    text = text.trimStart();
    if (text.startsWith ("<?"))
        text = text.fromFirstOccurrenceOf ("?>", false, false);
    return ! text.contains ("<?");
}
