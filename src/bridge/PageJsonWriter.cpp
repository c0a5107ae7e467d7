#include "bridge/PageJsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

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

constexpr std::uint64_t everyByte (std::uint8_t b) { return 0x0101010101010101ull * b; }

/** Whether any of the eight bytes is special (exact: no byte is missed, none is made up). */
bool holdsSpecialByte (std::uint64_t w)
{
    constexpr auto ones = everyByte (0x01), highs = everyByte (0x80);
    const auto zeroIn = [] (std::uint64_t v) { return (v - ones) & ~v & highs; };
    const auto control = (w - everyByte (0x20)) & ~w & highs;
    return (control | zeroIn (w ^ everyByte ('"')) | zeroIn (w ^ everyByte ('\\')) | zeroIn (w ^ everyByte (0xe2))) != 0;
}

/** The end of the run of ordinary bytes from i: payloads run to megabytes, mostly without a byte
    to escape, so they are scanned eight bytes at a time. */
size_t endOfPlainRun (const unsigned char* bytes, size_t i, size_t size)
{
    for (std::uint64_t w; i + 8 <= size; i += 8)
    {
        std::memcpy (&w, bytes + i, 8);
        if (holdsSpecialByte (w))
            break;
    }
    const auto& special = specialBytes();
    while (i < size && ! special[bytes[i]])
        ++i;
    return i;
}

bool isLineSeparator (const unsigned char* bytes, size_t i, size_t size)
{
    return bytes[i] == 0xe2 && i + 2 < size && bytes[i + 1] == 0x80 && (bytes[i + 2] == 0xa8 || bytes[i + 2] == 0xa9);
}

/** The JSON escape of a special byte without its backslash ("n", "u001f", "u2028", ...), and how
    many bytes it stands for; empty for 0xe2 leading any other character, which stays as it is. */
std::string_view escapeOf (const unsigned char* bytes, size_t i, size_t size, char (&scratch)[6], size_t& consumed)
{
    static constexpr char hex[] = "0123456789abcdef";
    consumed = 1;
    switch (const auto c = bytes[i])
    {
        case '"':  return "\"";
        case '\\': return "\\";
        case '\n': return "n";
        case '\r': return "r";
        case '\t': return "t";
        default:
            if (c < 0x20)
            {
                const char u[] = { 'u', '0', '0', hex[c >> 4], hex[c & 15] };
                std::memcpy (scratch, u, 5);
                return { scratch, 5 };
            }
            if (isLineSeparator (bytes, i, size))
            {
                consumed = 3;
                return bytes[i + 2] == 0xa8 ? "u2028" : "u2029";
            }
            return {};
    }
}

/**
    Appends the escape of the special byte at i; returns how many bytes it stood for. In the
    literal form the escape's backslash, and a quote or backslash after it, are escaped once more.
*/
size_t appendEscape (std::string& out, const unsigned char* bytes, size_t i, size_t size, bool literal)
{
    char scratch[6];
    size_t consumed = 1;
    const auto escape = escapeOf (bytes, i, size, scratch, consumed);
    if (escape.empty())
    {
        out.push_back ((char) bytes[i]);
        return consumed;
    }
    out.append (literal ? "\\\\" : "\\");
    if (literal && (escape[0] == '"' || escape[0] == '\\'))
        out.push_back ('\\');
    out.append (escape);
    return consumed;
}

void appendEscaped (std::string& out, const char* utf8, size_t size, bool literal)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);
    for (size_t i = 0; i < size;)
    {
        const auto end = endOfPlainRun (bytes, i, size);
        out.append (utf8 + i, end - i);
        i = end < size ? end + appendEscape (out, bytes, end, size, literal) : end;
    }
}
} // namespace

PageJsonWriter::PageJsonWriter (std::string& out, Form form) noexcept : text (out), literal (form == Form::literal) {}

void PageJsonWriter::appendString (std::string& out, const char* utf8, size_t size)
{
    out.push_back ('"');
    appendEscaped (out, utf8, size, false);
    out.push_back ('"');
}

void PageJsonWriter::reserve (size_t jsonBytes)
{
    // A literal escapes every quote once more: about one byte in ten of a state document.
    text.reserve (text.size() + jsonBytes + (literal ? jsonBytes / 4 : 0));
}

void PageJsonWriter::quote()
{
    if (literal)
        text.append ("\\\"", 2);
    else
        text.push_back ('"');
}

void PageJsonWriter::quoted (const char* utf8, size_t size)
{
    quote();
    appendEscaped (text, utf8, size, literal);
    quote();
}

void PageJsonWriter::separate()
{
    if (needsComma)
        text.push_back (',');
    needsComma = true;
}

void PageJsonWriter::open (char bracket)
{
    separate();
    text.push_back (bracket);
    needsComma = false;
}

void PageJsonWriter::close (char bracket)
{
    text.push_back (bracket);
    needsComma = true;
}

PageJsonKey::PageJsonKey (const char* plainName)
    : json (std::string (",\"") + plainName + "\":"), literal (std::string (",\\\"") + plainName + "\\\":")
{
}

void PageJsonWriter::key (const PageJsonKey& k)
{
    // One append: most of a state document's writes are member names.
    const auto& prepared = literal ? k.literal : k.json;
    const auto skip = needsComma ? 0u : 1u;
    text.append (prepared.data() + skip, prepared.size() - skip);
    needsComma = false;
}

void PageJsonWriter::key (const juce::String& name)
{
    separate();
    const auto* utf8 = name.toRawUTF8();
    quoted (utf8, std::strlen (utf8));
    text.push_back (':');
    needsComma = false;
}

void PageJsonWriter::null()
{
    separate();
    text.append ("null", 4);
}

void PageJsonWriter::boolean (bool b)
{
    separate();
    if (b)
        text.append ("true", 4);
    else
        text.append ("false", 5);
}

void PageJsonWriter::integer (juce::int64 n)
{
    separate();
    char digits[24];
    const auto result = std::to_chars (digits, digits + sizeof (digits), n);
    text.append (digits, (size_t) (result.ptr - digits));
}

void PageJsonWriter::number (double d)
{
    if (! std::isfinite (d))
    {
        null();
        return;
    }
    separate();
    char digits[32];
    const auto result = std::to_chars (digits, digits + sizeof (digits), d);
    text.append (digits, (size_t) (result.ptr - digits));
}

void PageJsonWriter::string (const char* utf8, size_t size)
{
    separate();
    quoted (utf8, size);
}

void PageJsonWriter::string (const juce::String& s)
{
    // The bytes the string holds (JUCE's own count decodes them and can differ on malformed text).
    const auto* utf8 = s.toRawUTF8();
    string (utf8, std::strlen (utf8));
}

void PageJsonWriter::base64 (const void* data, size_t size)
{
    separate();
    quote();
    const auto start = text.size();
    const auto length = (size + 2) / 3 * 4;
    text.resize (start + length);
    juce::MemoryOutputStream encoded (text.data() + start, length);
    [[maybe_unused]] const bool written = juce::Base64::convertToBase64 (encoded, data, size);
    jassert (written && encoded.getPosition() == (juce::int64) length);
    quote();
}
