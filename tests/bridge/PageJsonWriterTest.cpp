#include "bridge/PageJsonWriter.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
/** The escaping rules one byte at a time, as a reference for the writer's word-wise scan. */
std::string referenceString (const std::string& bytes)
{
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto c = (unsigned char) bytes[i];
        if (c == '"' || c == '\\')
            out += std::string ("\\") + (char) c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20)
        {
            char u[8];
            std::snprintf (u, sizeof (u), "\\u%04x", c);
            out += u;
        }
        else if (c == 0xe2 && i + 2 < bytes.size() && (unsigned char) bytes[i + 1] == 0x80
                 && ((unsigned char) bytes[i + 2] == 0xa8 || (unsigned char) bytes[i + 2] == 0xa9))
        {
            out += (unsigned char) bytes[i + 2] == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        }
        else
            out += (char) c;
    }
    return out + "\"";
}

std::string written (const std::string& bytes)
{
    std::string out;
    PageJsonWriter::appendString (out, bytes.data(), bytes.size());
    return out;
}
} // namespace

TEST (PageJsonWriter, EscapesEveryByteWhereverItFallsInAWord)
{
    // Each special byte sequence (and neighbours of the special values that are not special), at
    // every offset of strings of every length up to three words, between plain ASCII and UTF-8.
    const std::string pieces[] = { "\"", "\\", "\n", "\r", "\t", "\x01", "\x1f", " ", "\x7f", "\x21", "\x5b", "\x5d",
                                   "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xa7", "\xe2\x82\xac", "\xe2", "\xe2\x80",
                                   "\xc3\xa9", "\xe1\x80\xa8", "\xe3\x80\xa8", "\xf0\x9f\x8e\xb5" };
    for (const auto& piece : pieces)
        for (size_t length = 0; length <= 24; ++length)
            for (size_t at = 0; at <= length; ++at)
            {
                std::string text (length, 'a');
                text.insert (at, piece);
                ASSERT_EQ (written (text), referenceString (text)) << "piece " << referenceString (piece) << " at " << at << " of " << length;
                ASSERT_EQ (written (text + text), referenceString (text + text));
            }
}

TEST (PageJsonWriter, WritesMembersWithCommasAndNoSpaces)
{
    std::string out = "x";
    PageJsonWriter json (out);
    const PageJsonKey a ("a"), w ("w");
    json.beginObject();
    json.key (a);
    json.integer ((juce::int64) -1 << 40);
    json.key (juce::String ("b\"c"));
    json.beginArray();
    json.number (0.1);
    json.number (-0.0);
    json.number (std::numeric_limits<double>::quiet_NaN());
    json.number (-std::numeric_limits<double>::infinity());
    json.boolean (false);
    json.null();
    json.beginObject();
    json.endObject();
    json.beginArray();
    json.endArray();
    json.string (juce::String());
    json.endArray();
    json.key (w);
    const unsigned char bytes[] = { 0, 128, 255, 1 };
    json.base64 (bytes, sizeof (bytes));
    json.endObject();
    EXPECT_EQ (out, R"(x{"a":-1099511627776,"b\"c":[0.1,-0,null,null,false,null,{},[],""],"w":"AID/AQ=="})");
}
