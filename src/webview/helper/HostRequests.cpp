#include "HostRequests.h"

#include <charconv>

namespace
{
// Two hexadecimal digits as 0..1; nothing unless both are digits.
std::optional<double> channelAt (const std::string& text, std::size_t at)
{
    unsigned value = 0;
    const auto* begin = text.data() + at;
    const auto result = std::from_chars (begin, begin + 2, value, 16);
    if (result.ec != std::errc() || result.ptr != begin + 2)
        return std::nullopt;
    return static_cast<double> (value) / 255.0;
}
} // namespace

PageConfig PageConfig::fromMessage (const HelperMessage& m)
{
    PageConfig c;
    c.scheme = m.field (0);
    c.root = m.field (1);
    c.dataFolder = m.field (2);
    c.background = m.field (3);
    c.developerTools = m.field (4) == "1";
    c.zoom = m.number (5, 1.0);

    for (std::size_t i = 6; i + 1 < m.fields.size(); i += 2)
        c.scripts.emplace_back (m.fields[i], m.fields[i + 1]);

    return c;
}

RgbaColour RgbaColour::fromText (const std::string& text)
{
    if (text.size() != 9 || text[0] != '#')
        return {};

    const auto r = channelAt (text, 1), g = channelAt (text, 3), b = channelAt (text, 5), a = channelAt (text, 7);
    if (! r || ! g || ! b || ! a)
        return {};
    return { *r, *g, *b, *a };
}

std::optional<OverlayRequest> OverlayRequest::fromMessage (HelperMessage& m)
{
    OverlayRequest r;
    r.id = (int) m.integer (0);
    r.x = (int) m.integer (1);
    r.y = (int) m.integer (2);
    r.width = (int) m.integer (3);
    r.height = (int) m.integer (4);
    r.takesClicks = m.field (5) == "1";
    r.imageWidth = (int) m.integer (6);
    r.imageHeight = (int) m.integer (7);

    if (r.imageWidth <= 0 || r.imageHeight <= 0 || m.fields.size() < 9
        || m.fields[8].size() != (std::size_t) r.imageWidth * (std::size_t) r.imageHeight * 4)
        return std::nullopt;

    r.pixels = std::move (m.fields[8]);
    return r;
}
