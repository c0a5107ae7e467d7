// The helper's side of the connection: the frames the host sends, decoded, and each request read
// into the values the helper acts on, without GTK.

#include "FuzzCheck.h"
#include "HelperStream.h"

#include "webview/helper/HostRequests.h"

#include <cmath>

namespace
{
bool inUnitRange (double v)
{
    return v >= 0.0 && v <= 1.0;
}

void checkColour (const std::string& text)
{
    const auto c = RgbaColour::fromText (text);
    fuzzRequire (inUnitRange (c.red) && inUnitRange (c.green) && inUnitRange (c.blue) && inUnitRange (c.alpha),
                 "a colour channel outside 0..1");
}

void handle (HelperMessage& m)
{
    switch (m.type)
    {
        case HelperMessageType::configure:
        {
            const auto config = PageConfig::fromMessage (m);
            fuzzRequire (config.scripts.size() == (m.fields.size() > 6 ? (m.fields.size() - 6) / 2 : 0),
                         "page scripts lost from the configuration");
            checkColour (config.background);
            break;
        }
        case HelperMessageType::setBackground:
            checkColour (m.field (0));
            break;
        case HelperMessageType::showOverlay:
            if (const auto r = OverlayRequest::fromMessage (m))
                fuzzRequire (r->pixels.size() == (std::size_t) r->imageWidth * (std::size_t) r->imageHeight * 4,
                             "overlay pixels that do not match the image size");
            break;
        case HelperMessageType::setZoom:
            (void) m.number (0, 1.0);
            break;
        case HelperMessageType::evaluate:
        case HelperMessageType::resourceReply:
        case HelperMessageType::hideOverlay:
        case HelperMessageType::dragAnswer:
            (void) m.integer (0);
            (void) m.integer (1, 404);
            break;
        default:
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    for (auto& m : decodeHelperStream (data, size))
        handle (m);
    return 0;
}
