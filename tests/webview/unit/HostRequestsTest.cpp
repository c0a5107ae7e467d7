#include "webview/helper/HostRequests.h"

#include <gtest/gtest.h>

TEST (HostRequests, ColoursReadOnlyFromTheirFullHexadecimalForm)
{
    const auto red = RgbaColour::fromText ("#ff000080");
    EXPECT_DOUBLE_EQ (red.red, 1.0);
    EXPECT_DOUBLE_EQ (red.green, 0.0);
    EXPECT_DOUBLE_EQ (red.alpha, 128.0 / 255.0);

    // Anything else is opaque white, never a channel outside 0..1.
    for (const auto* text : { "", "#fff", "ff000080ff", "#ff00zz80", "#-1-1-1-1", "#+f+f+f+f", "# f f f f", "#ff0000800" })
    {
        const auto c = RgbaColour::fromText (text);
        EXPECT_EQ ((std::vector<double> { c.red, c.green, c.blue, c.alpha }), (std::vector<double> { 1.0, 1.0, 1.0, 1.0 }))
            << text;
    }
}

TEST (HostRequests, OverlaysWhosePixelsDoNotMatchTheirSizeAreRefused)
{
    const std::string twoByTwo (16, '\x7f');
    struct Case
    {
        const char* what;
        HelperMessage message;
        bool accepted;
    };
    const Case cases[] = {
        { "matching", makeHelperMessage (HelperMessageType::showOverlay, 4, 1, 2, 30, 40, true, 2, 2, twoByTwo), true },
        { "one byte short", makeHelperMessage (HelperMessageType::showOverlay, 4, 1, 2, 30, 40, true, 2, 2, twoByTwo.substr (1)), false },
        { "no pixels", makeHelperMessage (HelperMessageType::showOverlay, 4, 1, 2, 30, 40, true, 2, 2), false },
        { "zero width", makeHelperMessage (HelperMessageType::showOverlay, 4, 1, 2, 30, 40, true, 0, 2, ""), false },
        { "negative sizes", makeHelperMessage (HelperMessageType::showOverlay, 4, 1, 2, 30, 40, true, -2, -2, twoByTwo), false },
        { "width not a number", makeHelperMessage (HelperMessageType::showOverlay, 4, 1, 2, 30, 40, true, "2px", 2, twoByTwo), false },
    };

    for (auto c : cases)
    {
        const auto request = OverlayRequest::fromMessage (c.message);
        ASSERT_EQ (request.has_value(), c.accepted) << c.what;
        if (request.has_value())
        {
            EXPECT_EQ (request->id, 4);
            EXPECT_EQ (request->width, 30);
            EXPECT_TRUE (request->takesClicks);
            EXPECT_EQ (request->pixels, twoByTwo);
        }
    }
}

TEST (HostRequests, ConfigurationKeepsEveryCompleteScriptPair)
{
    const auto m = makeHelperMessage (HelperMessageType::configure, "sonalto", "sonalto://app/", "", "#000000ff", true, "1.5",
                                      "", "page();", "sonalto-bridge", "relay();", "dangling world");
    const auto config = PageConfig::fromMessage (m);
    EXPECT_EQ (config.root, "sonalto://app/");
    EXPECT_TRUE (config.developerTools);
    EXPECT_DOUBLE_EQ (config.zoom, 1.5);
    ASSERT_EQ (config.scripts.size(), 2u);
    EXPECT_EQ (config.scripts[1], (std::pair<std::string, std::string> { "sonalto-bridge", "relay();" }));
}
