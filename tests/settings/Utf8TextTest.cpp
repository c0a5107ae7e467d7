#include "settings/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

TEST (Utf8Text, OnlyShortestFormsUpToTheLastCodePointPass)
{
    struct Case
    {
        std::string_view bytes;
        bool strict;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        { ""sv, true },
        { "plain ASCII, \t and ~"sv, true },
        { "a\0b"sv, true },                                   // a zero byte is a character
        { "caf\xc3\xa9"sv, true },                            // U+00E9
        { "\xc2\x80 \xdf\xbf"sv, true },                      // the two-byte range's ends
        { "\xe4\xb8\xad\xe6\x96\x87"sv, true },               // CJK
        { "\xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf"sv, true }, // around the surrogates
        { "\xf0\x9f\x98\x80"sv, true },                       // an emoji
        { "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"sv, true },      // U+10000 and U+10FFFF
        { "a\xc0\x89"sv, false },                             // overlong tab
        { "\xc0\xaf"sv, false },                              // overlong '/'
        { "\xc1\xbf"sv, false },                              // overlong U+007F
        { "\xe0\x80\xaf"sv, false },                          // three-byte overlong '/'
        { "\xe0\x9f\xbf"sv, false },                          // three-byte overlong U+07FF
        { "\xf0\x80\x80\xaf"sv, false },                      // four-byte overlong '/'
        { "\xf0\x8f\xbf\xbf"sv, false },                      // four-byte overlong U+FFFF
        { "\xed\xa0\x80"sv, false },                          // a high surrogate
        { "\xed\xbf\xbf"sv, false },                          // a low surrogate
        { "\xed\xa0\xbd\xed\xb8\x80"sv, false },              // a surrogate pair (CESU-8)
        { "\xf4\x90\x80\x80"sv, false },                      // U+110000
        { "\xf5\x80\x80\x80"sv, false },
        { "\xf8\x88\x80\x80\x80"sv, false },                  // a five-byte form
        { "\xfe"sv, false },
        { "\xff"sv, false },
        { "\x80"sv, false },                                  // a lone continuation byte
        { "a\xbf" "b"sv, false },
        { "\xc3"sv, false },                                  // cut off at the end
        { "\xe4\xb8"sv, false },
        { "\xf0\x9f\x98"sv, false },
        { "\xc3x"sv, false },                                 // cut off before a character
        { "\xe4\xb8x"sv, false },
        { "\xf0\x9f\x98x"sv, false },
        { "\xe4x\xad"sv, false },
        { "ok\0\xc0\x89"sv, false },                          // past a zero byte too
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (std::string (c.bytes)));
        EXPECT_EQ (isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.strict);
    }
}

TEST (Utf8Text, TheCountedLengthIsAllThatIsRead)
{
    const char bytes[] = "ok\xc3\xa9\xff";
    EXPECT_TRUE (isStrictUtf8 (bytes, 4));
    EXPECT_FALSE (isStrictUtf8 (bytes, 3)) << "a sequence cut by the length";
    EXPECT_TRUE (isStrictUtf8 (nullptr, 0));
}

namespace
{
// The plain encoding of a code point in `length` bytes (longer than needed: an overlong form).
std::string encode (char32_t c, int length)
{
    if (length == 1)
        return std::string (1, (char) c);
    std::string out (length, '\0');
    for (int i = length - 1; i > 0; --i, c >>= 6)
        out[(size_t) i] = (char) (0x80 | (c & 0x3f));
    out[0] = (char) ((0xff00 >> length) | c);
    return out;
}

int shortestLength (char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
} // namespace

TEST (Utf8Text, EveryCodePointPassesInItsShortestFormOnly)
{
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10ffff; ++c)
    {
        const bool surrogate = c >= 0xd800 && c <= 0xdfff;
        for (int length = shortestLength (c); length <= 4; ++length)
        {
            const auto bytes = encode (c, length);
            const bool expected = length == shortestLength (c) && ! surrogate;
            if (isStrictUtf8 (bytes.data(), bytes.size()) != expected && ++wrong <= 5)
                ADD_FAILURE() << "U+" << std::hex << (unsigned) c << " in " << length << " bytes";
        }
    }
    for (char32_t c = 0x110000; c < 0x200000; c += 0x1111)
        EXPECT_FALSE (isStrictUtf8 (encode (c, 4).data(), 4)) << std::hex << (unsigned) c;
    EXPECT_EQ (wrong, 0);
}
