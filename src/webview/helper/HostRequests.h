#pragma once

// The host's requests as plain values, read from its messages. No GTK here, so that the reading
// can be exercised on its own (the fuzz targets do).

#include "webview/WireFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** The page's configuration, as the host sends it in its configure message. */
struct PageConfig
{
    std::string scheme;
    std::string root;
    std::string dataFolder; // empty: nothing is kept on disk
    std::string background; // "#rrggbbaa"
    bool developerTools = false;
    double zoom = 1.0;
    std::vector<std::pair<std::string, std::string>> scripts; // (world, source); "" is the page's world

    static PageConfig fromMessage (const HelperMessage&);
};

/** A colour with channels in 0..1. */
struct RgbaColour
{
    double red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0;

    /** "#rrggbbaa" in hexadecimal; opaque white when the text has another shape. */
    static RgbaColour fromText (const std::string&);
};

/** One overlay image to show: where (device pixels), whether it takes clicks, its ARGB32 pixels. */
struct OverlayRequest
{
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool takesClicks = false;
    int imageWidth = 0, imageHeight = 0;
    std::string pixels; // premultiplied ARGB32, row by row, exactly imageWidth * imageHeight * 4 bytes

    /** Nothing when the image is empty or its pixels do not match its size. Moves the pixels out. */
    static std::optional<OverlayRequest> fromMessage (HelperMessage&);
};
