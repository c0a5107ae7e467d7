#include "settings/Utf8Text.h"

#include <limits>

namespace
{
// The range the byte after a lead byte may take (RFC 3629's table); {0, 0} for a byte that cannot
// lead. Every further byte of the sequence is 80..bf.
struct SecondByte
{
    unsigned char low, high;
    int length;
};

constexpr SecondByte secondByteAfter (unsigned char lead) noexcept
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return { 0x80, 0xbf, 2 };
    if (lead == 0xe0)
        return { 0xa0, 0xbf, 3 }; // below a0: an overlong form
    if (lead == 0xed)
        return { 0x80, 0x9f, 3 }; // above 9f: a surrogate
    if (lead >= 0xe1 && lead <= 0xef)
        return { 0x80, 0xbf, 3 };
    if (lead == 0xf0)
        return { 0x90, 0xbf, 4 }; // below 90: an overlong form
    if (lead >= 0xf1 && lead <= 0xf3)
        return { 0x80, 0xbf, 4 };
    if (lead == 0xf4)
        return { 0x80, 0x8f, 4 }; // above 8f: past U+10FFFF
    return { 0, 0, 0 };           // a stray continuation byte, c0, c1 (overlong) or f5..ff
}

constexpr bool isContinuation (unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}
} // namespace

bool isStrictUtf8 (const char* data, std::size_t size) noexcept
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    for (std::size_t at = 0; at < size;)
    {
        const auto lead = bytes[at];
        if (lead < 0x80)
        {
            ++at;
            continue;
        }
        const auto second = secondByteAfter (lead);
        if (second.length == 0 || size - at < (std::size_t) second.length || bytes[at + 1] < second.low
            || bytes[at + 1] > second.high)
            return false;
        for (int i = 2; i < second.length; ++i)
            if (! isContinuation (bytes[at + (std::size_t) i]))
                return false;
        at += (std::size_t) second.length;
    }
    return true;
}
