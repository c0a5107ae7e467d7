#include "webview/PageJson.h"

#include <charconv>
#include <cmath>

namespace
{
void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '"')           out << "\\\"";
        else if (c == '\\')     out << "\\\\";
        else if (c == '\n')     out << "\\n";
        else if (c == '\r')     out << "\\r";
        else if (c == '\t')     out << "\\t";
        else if (c < 0x20 || c == 0x2028 || c == 0x2029)
        {
            const char escape[] = { '\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15] };
            out.write (escape, sizeof (escape));
        }
        else if (c < 0x80)
        {
            out.writeByte (static_cast<char> (c));
        }
        else
        {
            char utf8[8];
            const auto bytes = juce::CharPointer_UTF8 (utf8).getBytesRequiredFor (c);
            juce::CharPointer_UTF8 (utf8).write (c);
            out.write (utf8, bytes);
        }
    }

    out << '"';
}

void writeNumber (juce::MemoryOutputStream& out, double d)
{
    if (! std::isfinite (d))
    {
        out << "null";
        return;
    }

    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), d);
    out.write (text, static_cast<size_t> (result.ptr - text));
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& v)
{
    if (v.isString())
        writeString (out, v.toString());
    else if (v.isBool())
        out << (static_cast<bool> (v) ? "true" : "false");
    else if (v.isInt() || v.isInt64())
        out << juce::String (static_cast<juce::int64> (v));
    else if (v.isDouble())
        writeNumber (out, static_cast<double> (v));
    else if (auto* array = v.getArray())
    {
        out << '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ',';
            writeValue (out, array->getReference (i));
        }
        out << ']';
    }
    else if (auto* object = v.getDynamicObject())
    {
        out << '{';
        bool first = true;
        for (const auto& property : object->getProperties())
        {
            if (property.value.isMethod())
                continue;
            if (! first)
                out << ',';
            first = false;
            writeString (out, property.name.toString());
            out << ':';
            writeValue (out, property.value);
        }
        out << '}';
    }
    else
        out << "null";
}
} // namespace

juce::String toPageJson (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value);
    return out.toUTF8();
}

juce::String toScriptStringLiteral (const juce::String& text)
{
    juce::MemoryOutputStream out;
    writeString (out, text);
    return out.toUTF8();
}
