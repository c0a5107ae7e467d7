#include "DesktopFixture.h"

#include "controller/TestMode.h"
#include "gui/Xdotool.h"
#include "settings/SettingsStore.h"

#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

namespace
{
// Gives null if any level from the window down is absent, which evaluate reports as no answer.
WebView* webViewOf (MainWindow* window)
{
    if (window == nullptr || window->getMainComponent() == nullptr || window->getMainComponent()->getWebApp() == nullptr)
        return nullptr;
    return window->getMainComponent()->getWebApp()->getWebView();
}

// A failed assertion returns from this helper only; the failure is recorded, but SetUp carries on.
void writeScript (const juce::File& file, const juce::String& body)
{
    ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
    ASSERT_TRUE (file.setExecutePermission (true));
}

// The id goes into the expression unescaped, so it must contain no quotes or backslashes. The
// expression yields null when nothing matches.
juce::String selector (const juce::String& testId)
{
    return "document.querySelector('[data-testid=\"" + testId + "\"]')";
}

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}
} // namespace

void DesktopFixture::SetUp()
{
    home = temp.file ("home");
    ASSERT_TRUE (home.createDirectory());
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // The XDG variables take precedence over paths under HOME, so a value inherited from the
    // desktop session would lead out of the temporary folder. savedSettings relies on this when it
    // reads .config there.
    for (const auto* name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "SONALTO_UI_PROTOTYPE_DIR" })
        unsetenv (name);
    setenv ("SONALTO_TEST_MODE", "1", 1);
    testLogFile().deleteFile();

    // The program's own device path (JUCE's ALSA "default") with no sound card: a file sink.
    ASSERT_TRUE (home.getChildFile (".asoundrc").replaceWithText ("pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \""
                                                                   + alsaOutput().getFullPathName() + "\"\n  format \"raw\"\n}\n", false, false, "\n"));

    // The file manager: the real launcher runs, but the programs it starts only record their arguments.
    const auto bin = temp.file ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto log = temp.file ("launched.log").getFullPathName().quoted ('\'');
    writeScript (bin.getChildFile ("xdg-open"), "echo \"xdg-open $*\" >> " + log);
    // The exit status of 1 tells the launcher that the call failed, while the xdg-open script ends
    // with the success of its echo.
    writeScript (bin.getChildFile ("dbus-send"), "echo \"dbus-send $*\" >> " + log + "\nexit 1");
    // The scripts come first so they win over the real programs, and the old PATH stays behind
    // them so that xdotool and import are still found. The change outlives the test, but the next
    // SetUp puts its own folder in front.
    setenv ("PATH", (bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin")).toRawUTF8(), 1);
}

void DesktopFixture::TearDown()
{
    if (window != nullptr)
        closeWindow();
}

void DesktopFixture::openWindow()
{
    auto* created = MessageThread::call ([] { return new MainWindow (MainWindow::windowTitle ("")); });
    window.reset (created);
    ASSERT_TRUE (waitForPage (selector ("status-bar") + " !== null", 30000)) << "the page did not show";

}

void DesktopFixture::closeWindow()
{
    // JUCE components have to be destroyed on the message thread. The content goes first, while
    // the window that holds it still exists.
    MessageThread::call ([this]
    {
        window->clearContentComponent();
        window.reset();
        return true;
    });
}

// Empty means there was no web view or no answer within 15 seconds. A script that ran and failed
// comes back as a result with ok false. Call it off the message thread, which has to stay free to
// deliver the answer.
std::optional<ScriptResult> DesktopFixture::evaluate (const juce::String& script)
{
    // Shared with the callback, so an answer that arrives after the wait has given up still finds
    // a live promise to set.
    auto promise = std::make_shared<std::promise<ScriptResult>>();
    auto future = promise->get_future();
    const auto started = MessageThread::call ([this, &script, promise]
    {
        auto* view = webViewOf (window.get());
        if (view == nullptr)
            return false;
        view->evaluateJavascript (script, [promise] (const ScriptResult& r) { promise->set_value (r); });
        return true;
    });
    if (! started || future.wait_for (std::chrono::seconds (15)) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

bool DesktopFixture::quietJs (const juce::String& script)
{
    const auto result = evaluate (script);
    return result.has_value() && result->ok && (bool) result->value;
}

// A failure is recorded without ending the test, and the caller gets an empty value, which exists
// then reads as false.
juce::var DesktopFixture::js (const juce::String& script)
{
    const auto result = evaluate (script);
    if (! result.has_value())
    {
        ADD_FAILURE() << "no web view, or the page did not answer: " << script;
        return {};
    }
    if (! result->ok)
    {
        ADD_FAILURE() << "script failed: " << result->error << "\n" << script;
        return {};
    }
    return result->value;
}

juce::var DesktopFixture::property (const juce::String& testId, const juce::String& name)
{
    return js ("(function () { const e = " + selector (testId) + "; return e ? e[" + name.quoted ('\'') + "] : null; })()");
}

bool DesktopFixture::exists (const juce::String& testId)
{
    return (bool) js (selector (testId) + " !== null");
}

// Scrolls first, because the rectangle is relative to the visible page and an element out of view
// would give a point that cannot be clicked. A left edge of 100 and a width of 51 give 125.5,
// rounded to 126. A missing element gives -1, -1, which clickReal tests for.
juce::Point<int> DesktopFixture::centreInPage (const juce::String& testId)
{
    const auto centre = js ("(function () { const e = " + selector (testId) + "; if (!e) return null; e.scrollIntoView({ block: 'nearest' });"
                            " const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()");
    EXPECT_TRUE (centre.isArray() && centre.size() == 2) << "no element " << testId;
    return centre.isArray() && centre.size() == 2 ? juce::Point<int> ((int) centre[0], (int) centre[1]) : juce::Point<int> { -1, -1 };
}

void DesktopFixture::clickReal (const juce::String& testId)
{
    const auto centre = centreInPage (testId);
    ASSERT_GE (centre.x, 0);
    const auto origin = MessageThread::call ([this] { return webViewOf (window.get())->getScreenPosition(); });
    // Takes one page pixel as one screen pixel: a view at 200, 150 and a centre at 126, 40 give
    // 326, 190.
    const auto x = origin.x + centre.x, y = origin.y + centre.y;
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (x), juce::String (y) }));
    sleepMs (80);
    ASSERT_TRUE (xdotool ({ "click", "1" }));
}

// Fires the click inside the page without moving the pointer, so it also reaches an element that
// is covered or out of view, and shows nothing about real input.
void DesktopFixture::clickDom (const juce::String& testId)
{
    ASSERT_TRUE ((bool) js ("(function () { const e = " + selector (testId) + "; if (!e) return false; e.click(); return true; })()"))
        << "no element " << testId;
}

// Only sends the call: no result is collected, so a caller that needs the effect must wait for it,
// as screenshots does. The closing true gives the script a plain value to return.
void DesktopFixture::invoke (const juce::String& name, const juce::var& params)
{
    js ("window.__JUCE__.backend.emitEvent('__juce__invoke', { name: " + name.quoted ('\'') + ", params: "
        + juce::JSON::toString (params, true) + ", resultId: 'desktop-test' }); true");
}

// An exception in the script counts as not yet, so it may name things the page has still to
// create. The deadline is checked only between attempts, and one attempt can wait 15 seconds, so a
// call may overrun its timeout.
bool DesktopFixture::waitForPage (const juce::String& script, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (quietJs ("(function () { try { return !!(" + script + "); } catch (e) { return false; } })()"))
            return true;
        sleepMs (50);
    }
    return false;
}

bool DesktopFixture::waitIdle (int timeoutMs)
{
    return MessageThread::waitFor ([this]
    {
        auto& c = window->getMainComponent()->getController();
        return ! c.isBusy() && c.jobKind() == JobKind::none;
    }, timeoutMs);
}

juce::Image DesktopFixture::screenshot (const juce::String& name)
{
    screenshotFolder().createDirectory();
    const auto png = screenshotFolder().getChildFile (name + ".png");
    juce::ChildProcess import;
    // Any failure to run the program gives an invalid image, which callers must test with isValid.
    if (! import.start (juce::StringArray { "import", "-window", "root", png.getFullPathName() }, 0) || ! import.waitForProcessToFinish (20000))
        return {};
    return juce::ImageFileFormat::loadFrom (png);
}

void DesktopFixture::screenshots (const juce::String& step)
{
    // The pointer goes to a corner, so that no tooltip or hover covers what is shown.
    EXPECT_TRUE (xdotool ({ "mousemove", "1", "1" }));
    // Following the system is switched off first, so that the themes set below decide the colours.
    invoke ("setFollowSystemTheme", juce::Array<juce::var> { false });
    // Chinese (the language in use) first: a change of language re-plans the batch, which drops
    // the preview results and the last export's summary, so only the first two show them.
    for (const auto* language : { "zh", "en" })
        for (const auto* theme : { "light", "dark" })
        {
            invoke ("setUiLanguage", juce::Array<juce::var> { language });
            invoke ("setUiTheme", juce::Array<juce::var> { theme });
            const auto dark = juce::String (theme) == "dark";
            EXPECT_TRUE (waitForPage (juce::String ("document.documentElement.lang.startsWith('") + (juce::String (language) == "en" ? "en" : "zh") + "')"))
                << step << " " << language;
            EXPECT_TRUE (MessageThread::waitFor ([this, dark] { return window->getBackgroundColour() == juce::Colour (dark ? 0xff141820 : 0xffe0e5ec); }, 5000))
                << "the window background follows the theme";
            sleepMs (400); // the page repaints on its own time
            EXPECT_TRUE (screenshot (step + "-" + language + "-" + theme).isValid());
        }
    // Puts light and Chinese back, so each step starts its pictures from the same state.
    invoke ("setUiTheme", juce::Array<juce::var> { "light" });
    invoke ("setUiLanguage", juce::Array<juce::var> { "zh" });
    EXPECT_TRUE (waitForPage ("document.documentElement.lang.startsWith('zh')"));
}

juce::String DesktopFixture::dragOntoWindow (const juce::StringArray& paths, const std::function<void()>& beforeDrop)
{
    juce::ChildProcess source;
    juce::StringArray command { SONALTO_TEST_DRAG_SOURCE };
    command.addArray (paths);
    EXPECT_TRUE (source.start (command));
    char ready[6] = {};
    // Blocks until the source has written six bytes or ended, which holds the pointer back until
    // it has started. These bytes are not part of the returned text.
    source.readProcessOutput (ready, (int) sizeof (ready));
    sleepMs (300);

    const auto target = MessageThread::call ([this] { return window->getScreenBounds().getCentre(); });
    // The press must land on the drag source's window, so this point has to agree with where that
    // program places it.
    EXPECT_TRUE (xdotool ({ "mousemove", "925", "725", "mousedown", "1" }));
    for (int step = 1; step <= 6; ++step)
    {
        sleepMs (80);
        // Multiplying before dividing makes the sixth step land exactly on the target: from 925 to
        // 625 the x values are 875, 825, 775, 725, 675 and 625.
        const auto x = 925 + (target.x - 925) * step / 6, y = 725 + (target.y - 725) * step / 6;
        EXPECT_TRUE (xdotool ({ "mousemove", juce::String (x), juce::String (y) }));
    }
    // Over the window the native overlay shows the drop card (the page never sees native drags).
    overlayShownDuringDrag = MessageThread::waitFor ([this]
    {
        auto* overlay = window->getMainComponent()->getWebApp()->getDropOverlay();
        return overlay != nullptr && overlay->isActive() && overlay->isVisible();
    }, 3000);
    // Runs with the button still down over the window, so it can look at the state during the
    // drag.
    if (beforeDrop)
        beforeDrop();
    EXPECT_TRUE (xdotool ({ "mouseup", "1" }));
    // Reads until the source closes its output, so the text is complete before the wait for its
    // exit.
    const auto output = source.readAllProcessOutput();
    source.waitForProcessToFinish (5000);
    return output.trim();
}

AppSettings DesktopFixture::savedSettings() const
{
    return SettingsStore (home.getChildFile (".config")).load();
}

juce::File writeTone (const juce::File& file, double rmsDbfs, double seconds, double frequency, int channels)
{
    // A sine's RMS is its amplitude divided by the square root of 2. For -20 dBFS this gives 1.414
    // * 0.1, about 0.141; above roughly -3.01 dBFS the amplitude would pass full scale.
    const auto amplitude = std::sqrt (2.0) * std::pow (10.0, rmsDbfs / 20.0);
    EXPECT_TRUE (writeAudioFile (file, sine (channels, 44100.0, seconds, frequency, amplitude), 44100.0, 24));
    return file;
}

// Each channel must be within the tolerance by itself, and alpha is not compared.
bool closeColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
