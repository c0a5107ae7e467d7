// The page's context menu (the way into the inspector) exists only with developer tools on.

#include "gui/PageFixture.h"
#include "gui/Xdotool.h"

namespace
{
class WebViewDeveloperToolsTest : public PageFixture, public ::testing::WithParamInterface<bool>
{
protected:
    PageHost::Tweak tweak() override
    {
        return [] (WebView::Options options) { return options.withDeveloperTools (GetParam()); };
    }
};
} // namespace

TEST_P (WebViewDeveloperToolsTest, ContextMenuOnlyWithDeveloperTools)
{
    const auto page = juce::Colour (0xff2a7ae2);
    const auto file = juce::File (SONALTO_TEST_SCREENSHOT).getSiblingFile (GetParam() ? "webview-menu-on.png" : "webview-menu-off.png");

    // The page must be painted where the menu would show before it is clicked: until then that
    // pixel is the plug's own background, which would read as a menu.
    ASSERT_TRUE (sameColour (screenshotOnce (file, { 340, 262 }, [page] (juce::Colour c) { return sameColour (c, page); })
                                 .getPixelAt (340, 262),
                             page));

    // Right-click on empty page; a menu opens down and to the right of the pointer.
    ASSERT_TRUE (xdotool ({ "mousemove", "300", "250", "click", "3" }));
    const auto shot = screenshotOnce (file, { 340, 262 }, [page] (juce::Colour c) { return ! sameColour (c, page); },
                                      GetParam() ? 8000 : 1500);
    ASSERT_TRUE (shot.isValid());
    const auto menuShown = ! sameColour (shot.getPixelAt (340, 262), page);
    xdotool ({ "key", "Escape" });

    EXPECT_EQ (menuShown, GetParam()) << shot.getPixelAt (340, 262).toDisplayString (false);
}

INSTANTIATE_TEST_SUITE_P (DeveloperTools, WebViewDeveloperToolsTest, ::testing::Bool());
