// HiDPI: with the program's windows scaled by 1.5, the page keeps one CSS pixel per logical
// pixel of the window and fills the window's device pixels.

#include "gui/PageFixture.h"

namespace
{
constexpr float scale = 1.5f;

class WebViewScaleTest : public PageFixture
{
protected:
    juce::Rectangle<int> windowBounds() override { return { 0, 0, 600, 400 }; }

    void SetUp() override
    {
        MessageThread::call ([] { juce::Desktop::getInstance().setGlobalScaleFactor (scale); });
        PageFixture::SetUp();
    }

    void TearDown() override
    {
        PageFixture::TearDown();
        MessageThread::call ([] { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); });
    }
};
} // namespace

TEST_F (WebViewScaleTest, PageLaysOutInLogicalPixelsAndFillsTheScaledWindow)
{
    emit ("where");
    ASSERT_TRUE (waitForReport ("where"));
    const auto where = latest ("where");
    EXPECT_NEAR ((double) where["innerWidth"], 600.0, 1.0);
    EXPECT_NEAR ((double) where["innerHeight"], 400.0, 1.0);
    // WebKit counts the zoom into devicePixelRatio (it may round it up): never below the scale.
    EXPECT_GE ((double) where["devicePixelRatio"], scale - 0.01);

    // On the screen the window is 900 x 600 device pixels; the page's click pad is its
    // bottom-right 200 x 150 logical pixels, so 300 x 225 device pixels.
    const auto shot = screenshotOnce (juce::File (SONALTO_TEST_SCREENSHOT).getSiblingFile ("webview-scaled.png"), { 750, 500 },
                                      [] (juce::Colour c) { return sameColour (c, juce::Colour (0xff1a4a8a), 0); });
    ASSERT_TRUE (shot.isValid());
    EXPECT_EQ (shot.getPixelAt (750, 500).getARGB() & 0xffffff, 0x1a4a8au) << "inside the pad";
    EXPECT_EQ (shot.getPixelAt (560, 500).getARGB() & 0xffffff, 0x2a7ae2u) << "left of the pad";
    EXPECT_EQ (shot.getPixelAt (750, 360).getARGB() & 0xffffff, 0x2a7ae2u) << "above the pad";
    EXPECT_EQ (shot.getPixelAt (950, 300).getARGB() & 0xffffff, 0x000000u) << "outside the window";
}
