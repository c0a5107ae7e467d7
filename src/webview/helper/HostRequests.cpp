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
    c.scheme = m.field (ConfigureField::scheme);
    c.root = m.field (ConfigureField::root);
    c.dataFolder = m.field (ConfigureField::dataFolder);
    c.background = m.field (ConfigureField::background);
    c.developerTools = m.field (ConfigureField::developerTools) == "1";
    c.zoom = m.number (ConfigureField::zoom, 1.0);

    // The page scripts follow as pairs of fields: world, source.
    for (auto i = static_cast<std::size_t> (ConfigureField::firstScript); i + 1 < m.fields.size(); i += 2)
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
    r.id = (int) m.integer (ShowOverlayField::overlayId);
    r.x = (int) m.integer (ShowOverlayField::x);
    r.y = (int) m.integer (ShowOverlayField::y);
    r.width = (int) m.integer (ShowOverlayField::width);
    r.height = (int) m.integer (ShowOverlayField::height);
    r.takesClicks = m.field (ShowOverlayField::takesClicks) == "1";
    r.imageWidth = (int) m.integer (ShowOverlayField::imageWidth);
    r.imageHeight = (int) m.integer (ShowOverlayField::imageHeight);

    if (r.imageWidth <= 0 || r.imageHeight <= 0
        || m.field (ShowOverlayField::pixels).size() != (std::size_t) r.imageWidth * (std::size_t) r.imageHeight * 4)
        return std::nullopt;

    r.pixels = m.take (ShowOverlayField::pixels);
    return r;
}
