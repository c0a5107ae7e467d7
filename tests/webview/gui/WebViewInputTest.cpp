// Real input into the embedded page under Xvfb (xdotool drives the X server): clicks, typing,
// Tab, the clipboard in both directions, and a followed link.

#include "gui/PageFixture.h"
#include "gui/Xdotool.h"

namespace
{
class WebViewInputTest : public PageFixture
{
protected:
    /** The centre of a page element on the screen (the window sits at 0, 0; one CSS pixel per pixel). */
    juce::Point<int> centreOf (const juce::String& element)
    {
        host->forget ("where");
        emit ("where");
        EXPECT_TRUE (waitForReport ("where"));
        const auto r = latest ("where")[juce::Identifier (element)];
        return { (int) ((double) r["x"] + (double) r["width"] / 2), (int) ((double) r["y"] + (double) r["height"] / 2) };
    }

    void click (juce::Point<int> p)
    {
        ASSERT_TRUE (xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" }));
        juce::Thread::sleep (150);
    }

    juce::String valueOf (const juce::String& id)
    {
        return evaluate ("document.getElementById('" + id + "').value").value.toString();
    }

    /** Clicks into a page input and waits until the page has given it the focus. */
    void focusInput (const juce::String& id)
    {
        click (centreOf (id));
        for (int i = 0; i < 100 && evaluate ("document.activeElement.id").value.toString() != id; ++i)
            juce::Thread::sleep (30);
        ASSERT_EQ (evaluate ("document.activeElement.id").value.toString(), id) << "the click did not focus " << id;
    }

    bool waitForValue (const juce::String& id, const juce::String& expected)
    {
        for (int i = 0; i < 100; ++i)
        {
            if (valueOf (id) == expected)
                return true;
            juce::Thread::sleep (30);
        }
        return false;
    }
};
} // namespace

TEST_F (WebViewInputTest, TypingTabAndClipboardReachThePageInputs)
{
    focusInput ("first");
    ASSERT_TRUE (xdotool ({ "type", "--delay", "20", "hello" }));
    ASSERT_TRUE (waitForValue ("first", "hello")) << "typed: " << valueOf ("first");

    ASSERT_TRUE (xdotool ({ "key", "Tab" }));
    ASSERT_TRUE (waitForReport ("tabPressed"));
    for (int i = 0; i < 100 && evaluate ("document.activeElement.id").value.toString() != "second"; ++i)
        juce::Thread::sleep (30);
    EXPECT_EQ (evaluate ("document.activeElement.id").value.toString(), "second");

    // Page to host: copy in the page, read through the program's clipboard.
    ASSERT_TRUE (xdotool ({ "type", "--delay", "20", "copied from the page" }));
    ASSERT_TRUE (waitForValue ("second", "copied from the page"));
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "ctrl+c" }));
    juce::String copied;
    for (int i = 0; i < 50 && copied != "copied from the page"; ++i)
    {
        juce::Thread::sleep (50);
        copied = MessageThread::call ([] { return juce::SystemClipboard::getTextFromClipboard(); });
    }
    EXPECT_EQ (copied, "copied from the page");

    // Host to page: the program puts text on the clipboard, the page pastes it.
    MessageThread::call ([] { juce::SystemClipboard::copyTextToClipboard ("pasted from the host"); });
    focusInput ("first");
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "ctrl+v" }));
    EXPECT_TRUE (waitForValue ("first", "pasted from the host")) << "pasted: " << valueOf ("first");
}

TEST_F (WebViewInputTest, FollowedWebAndMailLinksGoToTheHostAndThePageStays)
{
    for (const auto* link : { "link", "blankLink", "mailLink", "fileLink" })
    {
        click (centreOf (link));
        juce::Thread::sleep (200);
    }

    ASSERT_TRUE (MessageThread::waitFor ([this] { return host->externalLinks.size() >= 3; }, 5000))
        << MessageThread::call ([this] { return host->externalLinks.joinIntoString (" "); });
    juce::Thread::sleep (300);
    EXPECT_EQ (MessageThread::call ([this] { return host->externalLinks.joinIntoString (" "); }),
               "https://sonalto.example/help https://sonalto.example/new mailto:feedback@sonalto.example")
        << "a file: link is neither followed nor handed on";
    EXPECT_EQ (evaluate ("location.href").value.toString(), WebView::getResourceProviderRoot());
}

TEST_F (WebViewInputTest, ScriptsCannotOpenWindows)
{
    emit ("openWindow");
    ASSERT_TRUE (waitForReport ("openWindow"));
    EXPECT_EQ (latest ("openWindow").toString(), "refused");
    juce::Thread::sleep (200);
    EXPECT_TRUE (MessageThread::call ([this] { return host->externalLinks; }).isEmpty()) << "no user asked for it";
}
