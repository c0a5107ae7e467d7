// HiDPI: with the program's windows scaled (fractionally, or by a whole number, which GTK takes
// over itself), the page keeps one CSS pixel per logical pixel of the window and fills the
// window's device pixels.

#include "gui/PageFixture.h"

namespace
{
class WebViewScaleTest : public PageFixture, public ::testing::WithParamInterface<float>
{
protected:
    juce::Rectangle<int> windowBounds() override { return { 0, 0, 600, 400 }; }

    void SetUp() override
    {
        MessageThread::call ([] { juce::Desktop::getInstance().setGlobalScaleFactor (GetParam()); });
        PageFixture::SetUp();
    }

    void TearDown() override
    {
        PageFixture::TearDown();
        MessageThread::call ([] { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); });
    }

    /** A logical point of the window on the screen. */
    static juce::Point<int> device (int x, int y)
    {
        return { (int) std::lround (x * GetParam()), (int) std::lround (y * GetParam()) };
    }
};
} // namespace

TEST_P (WebViewScaleTest, PageLaysOutInLogicalPixelsAndFillsTheScaledWindow)
{
    const auto scale = GetParam();
    emit ("where");
    ASSERT_TRUE (waitForReport ("where"));
    const auto where = latest ("where");
    EXPECT_NEAR ((double) where["innerWidth"], 600.0, 1.0);
    EXPECT_NEAR ((double) where["innerHeight"], 400.0, 1.0);
    // WebKit counts the zoom into devicePixelRatio (it may round it up): never below the scale.
    EXPECT_GE ((double) where["devicePixelRatio"], scale - 0.01);

    // The page's click pad is its bottom-right 200 x 150 logical pixels.
    const auto pad = juce::Colour (0xff1a4a8a);
    const auto name = "webview-scaled-" + juce::String (scale, 1) + ".png";
    const auto shot = screenshotOnce (juce::File (SONALTO_TEST_SCREENSHOT).getSiblingFile (name), device (500, 325),
                                      [pad] (juce::Colour c) { return sameColour (c, pad, 0); });
    ASSERT_TRUE (shot.isValid());

    auto at = [&shot] (juce::Point<int> p) { return shot.getPixelAt (p.x, p.y).getARGB() & 0xffffff; };
    EXPECT_EQ (at (device (500, 325)), 0x1a4a8au) << "inside the pad";
    EXPECT_EQ (at (device (590, 390)), 0x1a4a8au) << "the pad's far corner: the page fills the window";
    EXPECT_EQ (at (device (380, 325)), 0x2a7ae2u) << "left of the pad";
    EXPECT_EQ (at (device (500, 230)), 0x2a7ae2u) << "above the pad";
    if (device (610, 10).x < shot.getWidth())
        EXPECT_EQ (at (device (610, 10)), 0x000000u) << "outside the window";
}

TEST_P (WebViewScaleTest, OverlaysCoverTheirPlaceInDevicePixels)
{
    class Veil : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x80ff0000)); }
    };

    auto veil = MessageThread::call ([this]
    {
        auto v = std::make_shared<Veil>();
        host->window().addAndMakeVisible (*v);
        v->setBounds (0, 0, 200, 75);
        host->view().addOverlay (*v, false);
        return v;
    });

    const auto veiled = juce::Colour (0xff2a7ae2).overlaidWith (juce::Colour (0x80ff0000));
    const auto name = "webview-scaled-overlay-" + juce::String (GetParam(), 1) + ".png";
    const auto shot = screenshotOnce (juce::File (SONALTO_TEST_SCREENSHOT).getSiblingFile (name), device (190, 70),
                                      [veiled] (juce::Colour c) { return sameColour (c, veiled); });
    ASSERT_TRUE (shot.isValid());
    EXPECT_TRUE (sameColour (shot.getPixelAt (device (190, 70).x, device (190, 70).y), veiled)) << "inside the veil's corner";
    EXPECT_TRUE (sameColour (shot.getPixelAt (device (210, 70).x, device (210, 70).y), juce::Colour (0xff2a7ae2))) << "right of it";
    EXPECT_TRUE (sameColour (shot.getPixelAt (device (190, 77).x, device (190, 77).y), juce::Colour (0xff2a7ae2))) << "below it";

    MessageThread::call ([this, veil] { host->view().removeOverlay (*veil); });
}

INSTANTIATE_TEST_SUITE_P (Scales, WebViewScaleTest, ::testing::Values (1.5f, 2.0f));
