#include "webview/WireFormat.h"

#include <charconv>
#include <cstring>

namespace
{
void putLength (std::string& out, std::size_t value)
{
    const auto v = static_cast<std::uint32_t> (value);
    const char bytes[4] = { static_cast<char> (v & 0xff), static_cast<char> ((v >> 8) & 0xff),
                            static_cast<char> ((v >> 16) & 0xff), static_cast<char> ((v >> 24) & 0xff) };
    out.append (bytes, 4);
}

std::uint32_t getLength (const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*> (p);
    return static_cast<std::uint32_t> (u[0]) | (static_cast<std::uint32_t> (u[1]) << 8)
         | (static_cast<std::uint32_t> (u[2]) << 16) | (static_cast<std::uint32_t> (u[3]) << 24);
}

bool isKnownType (std::uint8_t t)
{
    return (t >= static_cast<std::uint8_t> (HelperMessageType::configure)
            && t <= static_cast<std::uint8_t> (HelperMessageType::quit))
        || (t >= static_cast<std::uint8_t> (HelperMessageType::ready)
            && t <= static_cast<std::uint8_t> (HelperMessageType::drop));
}
} // namespace

std::string helper_message_detail::toField (double v)
{
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), v);
    return std::string (text, result.ptr);
}

const std::string& HelperMessage::field (std::size_t i) const
{
    static const std::string none;
    return i < fields.size() ? fields[i] : none;
}

std::int64_t HelperMessage::integer (std::size_t i, std::int64_t fallback) const
{
    const auto& f = field (i);
    std::int64_t value = 0;
    const auto result = std::from_chars (f.data(), f.data() + f.size(), value);
    return result.ec == std::errc() && result.ptr == f.data() + f.size() && ! f.empty() ? value : fallback;
}

double HelperMessage::number (std::size_t i, double fallback) const
{
    const auto& f = field (i);
    double value = 0;
    const auto result = std::from_chars (f.data(), f.data() + f.size(), value);
    return result.ec == std::errc() && result.ptr == f.data() + f.size() && ! f.empty() ? value : fallback;
}

std::string encodeHelperMessage (const HelperMessage& message)
{
    std::size_t payload = 1 + 4;
    for (const auto& f : message.fields)
        payload += 4 + f.size();

    std::string out;
    out.reserve (4 + payload);
    putLength (out, payload);
    out.push_back (static_cast<char> (message.type));
    putLength (out, message.fields.size());

    for (const auto& f : message.fields)
    {
        putLength (out, f.size());
        out.append (f);
    }

    return out;
}

void HelperMessageDecoder::append (const char* data, std::size_t size)
{
    if (broken || size == 0)
        return;

    // Drop what has been consumed before growing, so the buffer stays near one frame's size.
    if (readPosition > 0 && readPosition >= buffer.size() / 2)
    {
        buffer.erase (0, readPosition);
        readPosition = 0;
    }

    buffer.append (data, size);
}

bool HelperMessageDecoder::next (HelperMessage& out)
{
    if (broken)
        return false;

    const auto available = buffer.size() - readPosition;

    if (available < 4)
        return false;

    const auto payloadSize = getLength (buffer.data() + readPosition);

    if (payloadSize < 5 || payloadSize > maxPayloadBytes)
    {
        broken = true;
        return false;
    }

    if (available < 4 + static_cast<std::size_t> (payloadSize))
        return false;

    const std::string_view payload (buffer.data() + readPosition + 4, payloadSize);

    if (! decodePayload (payload, out))
    {
        broken = true;
        return false;
    }

    readPosition += 4 + payloadSize;

    if (readPosition == buffer.size())
    {
        buffer.clear();
        readPosition = 0;
    }

    return true;
}

bool HelperMessageDecoder::decodePayload (std::string_view payload, HelperMessage& out)
{
    const auto type = static_cast<std::uint8_t> (payload[0]);

    if (! isKnownType (type))
        return false;

    const auto count = getLength (payload.data() + 1);
    std::size_t pos = 5;

    // Every field needs at least its 4-byte length, which bounds the count before reserving.
    if (count > (payload.size() - pos) / 4)
        return false;

    out.type = static_cast<HelperMessageType> (type);
    out.fields.clear();
    out.fields.reserve (count);

    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (payload.size() - pos < 4)
            return false;

        const auto length = getLength (payload.data() + pos);
        pos += 4;

        if (payload.size() - pos < length)
            return false;

        out.fields.emplace_back (payload.substr (pos, length));
        pos += length;
    }

    return pos == payload.size();
}
