#include "webview/PageJson.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
// Bytes that may need an escape: control characters, the quote, the backslash, and 0xe2, which
// starts U+2028 and U+2029.
const std::array<bool, 256>& specialBytes()
{
    static const auto table = []
    {
        std::array<bool, 256> t {};
        for (int c = 0; c < 0x20; ++c)
            t[(size_t) c] = true;
        t['"'] = t['\\'] = t[0xe2] = true;
        return t;
    }();
    return table;
}

bool isLineSeparator (const unsigned char* bytes, size_t i, size_t size)
{
    // U+2028 and U+2029 end a line in older script parsers.
    return bytes[i] == 0xe2 && i + 2 < size && bytes[i + 1] == 0x80 && (bytes[i + 2] == 0xa8 || bytes[i + 2] == 0xa9);
}

/** The length of a special byte's escape (0: it stays as it is). */
size_t escapeLength (const unsigned char* bytes, size_t i, size_t size)
{
    const auto c = bytes[i];
    if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t')
        return 2;
    if (c < 0x20)
        return 6;
    return isLineSeparator (bytes, i, size) ? 6 : 0;
}

/**
    Escapes on the UTF-8 bytes themselves: payloads can be megabytes (a state document of 5 000
    entries is 2.7 MB, escaped again as a script's string literal on the message thread), so the
    escapes are counted first and the text is written once into its final size.
*/
void writeString (std::string& out, const unsigned char* bytes, size_t size)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto& special = specialBytes();

    size_t extra = 0;
    for (size_t i = 0; i < size; ++i)
        if (special[bytes[i]])
        {
            const auto length = escapeLength (bytes, i, size);
            extra += length == 6 && bytes[i] == 0xe2 ? 3 : (length > 0 ? length - 1 : 0);
        }

    const auto start = out.size();
    out.resize (start + size + extra + 2);
    auto* p = out.data() + start;
    *p++ = '"';
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = bytes[i];
        if (! special[c])
        {
            *p++ = (char) c;
            continue;
        }
        switch (c)
        {
            case '"':  *p++ = '\\'; *p++ = '"'; continue;
            case '\\': *p++ = '\\'; *p++ = '\\'; continue;
            case '\n': *p++ = '\\'; *p++ = 'n'; continue;
            case '\r': *p++ = '\\'; *p++ = 'r'; continue;
            case '\t': *p++ = '\\'; *p++ = 't'; continue;
            default: break;
        }
        if (c < 0x20)
        {
            const char u[] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 15] };
            std::memcpy (p, u, 6);
            p += 6;
        }
        else if (isLineSeparator (bytes, i, size))
        {
            std::memcpy (p, bytes[i + 2] == 0xa8 ? "\\u2028" : "\\u2029", 6);
            p += 6;
            i += 2;
        }
        else
            *p++ = (char) c;
    }
    *p++ = '"';
    jassert (p == out.data() + out.size());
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
