// Host components shown above the page: blended with real translucency, updated when they
// repaint, and either swallowing clicks or letting them through to the page.

#include "gui/PageFixture.h"
#include "gui/Xdotool.h"

namespace
{
// The tests compute the colours they expect from these two, so both must match what the test page
// paints: its plain background and its click pad.
constexpr juce::uint32 pageColour = 0xff2a7ae2;
constexpr juce::uint32 padColour = 0xff1a4a8a;

/** A veil in one colour, which the test can change. */
class Veil : public juce::Component
{
public:
    // The component takes no mouse clicks itself, so the flag given to addOverlay alone decides in
    // these tests whether a click reaches the page.
    explicit Veil (juce::Colour c) : colour (c) { setInterceptsMouseClicks (false, false); }
    void setColour (juce::Colour c) { colour = c; repaint(); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};

class WebViewOverlayTest : public PageFixture
{
protected:
    // The veils are components, so they are destroyed on the message thread, and before the
    // fixture's own teardown runs.
    void TearDown() override
    {
        MessageThread::call ([this] { veils.clear(); });
        PageFixture::TearDown();
    }

    // The fixture owns the veil, and the reference holds until TearDown. Adding more veils moves
    // the pointers in the vector, not the veils, so earlier references stay good.
    Veil& addVeil (juce::Colour colour, juce::Rectangle<int> bounds, bool takesClicks)
    {
        return *MessageThread::call ([=, this]
        {
            auto veil = std::make_unique<Veil> (colour);
            host->window().addAndMakeVisible (*veil);
            veil->setBounds (bounds);
            host->view().addOverlay (*veil, takesClicks);
            veils.push_back (std::move (veil));
            return veils.back().get();
        });
    }

    /** The screen pixel, once it shows the wanted colour (or the last seen after a while). */
    juce::Colour screenPixelOnceIt (const juce::String& shotName, int x, int y, juce::Colour wanted)
    {
        const auto shot = screenshotOnce (juce::File (SONALTO_TEST_SCREENSHOT).getSiblingFile (shotName), { x, y },
                                          [wanted] (juce::Colour c) { return sameColour (c, wanted); });
        // With no usable screenshot this gives transparent black, which matches none of the wanted
        // colours, so the caller's comparison fails.
        return shot.isValid() ? shot.getPixelAt (x, y) : juce::Colour();
    }

    std::vector<std::unique_ptr<Veil>> veils;
};

// The order matters: the translucent colour is laid over the opaque one. Red 0x80ff0000 over the
// page's 2a7ae2 gives about (149, 60, 112).
juce::Colour blend (juce::Colour over, juce::Colour under)
{
    return under.overlaidWith (over);
}
} // namespace

TEST_F (WebViewOverlayTest, TranslucentOverlayBlendsWithThePageAndFollowsItsRepaints)
{
    const auto red = juce::Colour (0x80ff0000);
    auto& veil = addVeil (red, { 0, 0, 400, 200 }, false); // over the banner: its text shows through

    const auto redOverPage = blend (red, juce::Colour (pageColour));
    const auto seen = screenPixelOnceIt ("webview-overlay-red.png", 300, 150, redOverPage);
    EXPECT_TRUE (sameColour (seen, redOverPage)) << seen.toDisplayString (false) << " wanted " << redOverPage.toDisplayString (false);

    const auto green = juce::Colour (0x8000ff00);
    // Nothing but the component's own repaint tells the view about the change. Green over the page
    // is about (20, 189, 112), too far from the red blend for a stale overlay to pass.
    MessageThread::call ([&] { veil.setColour (green); });
    const auto greenOverPage = blend (green, juce::Colour (pageColour));
    const auto changed = screenPixelOnceIt ("webview-overlay-green.png", 300, 150, greenOverPage);
    EXPECT_TRUE (sameColour (changed, greenOverPage)) << changed.toDisplayString (false);

    // The veil stays registered as an overlay here; hiding it must be enough to bring back the
    // bare page colour.
    MessageThread::call ([&] { veil.setVisible (false); });
    const auto gone = screenPixelOnceIt ("webview-overlay-gone.png", 300, 150, juce::Colour (pageColour));
    EXPECT_TRUE (sameColour (gone, juce::Colour (pageColour))) << gone.toDisplayString (false);
}

TEST_F (WebViewOverlayTest, OverlayThatTakesClicksShieldsThePage)
{
    // The page's click pad is the bottom-right 200 x 150 of the 800 x 560 window.
    const auto shade = juce::Colour (0x60000000);
    // The veil spans x 560 to 799 and y 380 to 559. The pad starts at (600, 410), so it is wholly
    // covered, and (700, 500) lies in both.
    auto& busy = addVeil (shade, { 560, 380, 240, 180 }, true);
    const auto shadedPad = blend (shade, juce::Colour (padColour));
    ASSERT_TRUE (sameColour (screenPixelOnceIt ("webview-overlay-busy.png", 700, 500, shadedPad), shadedPad))
        << "the overlay never showed";

    ASSERT_TRUE (xdotool ({ "mousemove", "700", "500", "click", "1" }));
    // A swallowed click gives nothing to wait for, so a fixed pause leaves time for a wrong report
    // to arrive.
    juce::Thread::sleep (300);
    EXPECT_EQ (reportCount ("padClicked"), 0) << "the click went through the busy overlay";

    MessageThread::call ([&] { busy.setVisible (false); });
    ASSERT_TRUE (sameColour (screenPixelOnceIt ("webview-overlay-busy.png", 700, 500, juce::Colour (padColour)), juce::Colour (padColour)));
    // The same click at the same point must now count, which shows that the zero above came from
    // the overlay and not from a missed pad.
    ASSERT_TRUE (xdotool ({ "mousemove", "700", "500", "click", "1" }));
    EXPECT_TRUE (waitForReport ("padClicked", 1, 3000));
}

TEST_F (WebViewOverlayTest, OverlayThatDoesNotTakeClicksLetsThemThrough)
{
    const auto veil = juce::Colour (0x60ffffff);
    // Same place as in the shielding test, but with clicks let through. The veil must be on the
    // screen before the click, or the bare pad would answer.
    addVeil (veil, { 560, 380, 240, 180 }, false);
    const auto veiledPad = blend (veil, juce::Colour (padColour));
    ASSERT_TRUE (sameColour (screenPixelOnceIt ("webview-overlay-veil.png", 700, 500, veiledPad), veiledPad))
        << "the overlay never showed";

    ASSERT_TRUE (xdotool ({ "mousemove", "700", "500", "click", "1" }));
    EXPECT_TRUE (waitForReport ("padClicked", 1, 3000));
}
