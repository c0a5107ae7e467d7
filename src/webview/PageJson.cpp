#include "webview/PageJson.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
/** Escapes on the UTF-8 bytes themselves, copying the runs in between whole: payloads can be megabytes. */
void writeString (std::string& out, const unsigned char* bytes, size_t size)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.reserve (out.size() + size + 2);
    out += '"';

    size_t runStart = 0;
    auto flush = [&] (size_t upTo)
    {
        if (upTo > runStart)
            out.append (reinterpret_cast<const char*> (bytes) + runStart, upTo - runStart);
    };

    // Bytes that may need an escape: control characters, the quote, the backslash, and 0xe2,
    // which starts U+2028 and U+2029.
    static const auto special = []
    {
        std::array<bool, 256> table {};
        for (int c = 0; c < 0x20; ++c)
            table[(size_t) c] = true;
        table['"'] = table['\\'] = table[0xe2] = true;
        return table;
    }();

    for (size_t i = 0; i < size; ++i)
    {
        while (i < size && ! special[bytes[i]])
            ++i;
        if (i == size)
            break;

        const auto c = bytes[i];
        const char* escape = nullptr;
        char unicode[6];

        if (c == '"')        escape = "\\\"";
        else if (c == '\\') escape = "\\\\";
        else if (c == '\n')  escape = "\\n";
        else if (c == '\r')  escape = "\\r";
        else if (c == '\t')  escape = "\\t";
        else if (c < 0x20)
        {
            const char u[] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 15] };
            std::memcpy (unicode, u, 6);
        }
        else if (c == 0xe2 && i + 2 < size && bytes[i + 1] == 0x80 && (bytes[i + 2] == 0xa8 || bytes[i + 2] == 0xa9))
        {
            // U+2028 and U+2029 end a line in older script parsers.
            flush (i);
            out += (bytes[i + 2] == 0xa8 ? "\\u2028" : "\\u2029");
            i += 2;
            runStart = i + 1;
            continue;
        }
        else
            continue;

        flush (i);
        if (escape != nullptr)
            out += escape;
        else
            out.append (unicode, 6);
        runStart = i + 1;
    }

    flush (size);
    out += '"';
}

void writeString (std::string& out, const juce::String& text)
{
    writeString (out, reinterpret_cast<const unsigned char*> (text.toRawUTF8()), text.getNumBytesAsUTF8());
}

void writeNumber (std::string& out, double d)
{
    if (! std::isfinite (d))
    {
        out += "null";
        return;
    }

    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), d);
    out.append (text, static_cast<size_t> (result.ptr - text));
}

void writeValue (std::string& out, const juce::var& v)
{
    if (v.isString())
        writeString (out, v.toString());
    else if (v.isBool())
        out += static_cast<bool> (v) ? "true" : "false";
    else if (v.isInt() || v.isInt64())
        out += std::to_string (static_cast<juce::int64> (v));
    else if (v.isDouble())
        writeNumber (out, static_cast<double> (v));
    else if (auto* array = v.getArray())
    {
        out += '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out += ',';
            writeValue (out, array->getReference (i));
        }
        out += ']';
    }
    else if (auto* object = v.getDynamicObject())
    {
        out += '{';
        bool first = true;
        for (const auto& property : object->getProperties())
        {
            if (property.value.isMethod())
                continue;
            if (! first)
                out += ',';
            first = false;
            writeString (out, property.name.toString());
            out += ':';
            writeValue (out, property.value);
        }
        out += '}';
    }
    else
        out += "null";
}
} // namespace

std::string toPageJsonBytes (const juce::var& value)
{
    std::string out;
    writeValue (out, value);
    return out;
}

juce::String toPageJson (const juce::var& value)
{
    const auto bytes = toPageJsonBytes (value);
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

std::string toScriptStringLiteral (std::string_view utf8)
{
    std::string out;
    writeString (out, reinterpret_cast<const unsigned char*> (utf8.data()), utf8.size());
    return out;
}

juce::String toScriptStringLiteral (const juce::String& text)
{
    std::string out;
    writeString (out, text);
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}
