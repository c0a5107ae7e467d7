// The real executable: paths on its command line are imported as a drop would import them, two
// starts are two independent windows, a missing helper or page shows its text without a crash, and
// the theme follows a real switch of the system's theme.

#include "DesktopFixture.h"

#include "controller/TestMode.h"

#include <csignal>

namespace
{
/** Runs a tool and returns what it printed. */
juce::String toolOutput (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command))
        return {};
    auto out = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (10000);
    return out;
}

int windowsTitled (const juce::String& title)
{
    const auto found = toolOutput ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }).trim();
    return found.isEmpty() ? 0 : juce::StringArray::fromLines (found).size();
}

const juce::String mainTitle (juce::CharPointer_UTF8 ("Sonalto声衡器"));

/** The program's visible main window: its X id and its client area on the screen. */
struct WindowPlace
{
    juce::String id;
    juce::Rectangle<int> bounds;
};

std::optional<WindowPlace> mainWindowPlace()
{
    const auto ids = juce::StringArray::fromLines (toolOutput ({ "xdotool", "search", "--onlyvisible", "--name", "^" + mainTitle + "$" }).trim());
    if (ids.size() != 1 || ids[0].isEmpty())
        return std::nullopt;
    juce::StringPairArray shell;
    for (const auto& line : juce::StringArray::fromLines (toolOutput ({ "xdotool", "getwindowgeometry", "--shell", ids[0] })))
        shell.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return WindowPlace { ids[0], { shell["X"].getIntValue(), shell["Y"].getIntValue(), shell["WIDTH"].getIntValue(), shell["HEIGHT"].getIntValue() } };
}

/** The main window once it has kept one place and size for half a second. */
std::optional<WindowPlace> settledMainWindowPlace (int timeoutMs)
{
    std::optional<WindowPlace> last;
    int same = 0;
    MessageThread::waitFor ([&]
    {
        juce::Thread::sleep (100);
        const auto now = mainWindowPlace();
        same = now.has_value() && last.has_value() && now->id == last->id && now->bounds == last->bounds ? same + 1 : 0;
        last = now;
        return same >= 5;
    }, timeoutMs);
    return same >= 5 ? last : std::nullopt;
}

/** The process whose command line holds the text (the newest one), or 0. */
int processWith (const juce::String& text)
{
    return toolOutput ({ "pgrep", "-n", "-f", text }).trim().getIntValue();
}

/** An XSETTINGS daemon, as a desktop's settings service runs one: the theme name it publishes is
    what the program reads as the system's dark mode. */
class SystemTheme
{
public:
    SystemTheme (const juce::File& configFile, const juce::String& themeName) : config (configFile)
    {
        write (themeName);
        daemon.start (juce::StringArray { "xsettingsd", "-c", config.getFullPathName() }, 0);
        // Published once the daemon has read its file and taken the settings selection.
        juce::Thread::sleep (1000);
    }

    ~SystemTheme() { daemon.kill(); }

    /** A switch of the system's theme: the new name, and the daemon told to reread it. */
    void switchTo (const juce::String& themeName)
    {
        write (themeName);
        ::kill (processWith ("xsettingsd -c " + config.getFullPathName()), SIGHUP);
    }

    bool isRunning() { return daemon.isRunning(); }

private:
    void write (const juce::String& themeName) { config.replaceWithText ("Net/ThemeName \"" + themeName + "\"\n"); }

    juce::File config;
    juce::ChildProcess daemon;
};

class DesktopProgram : public DesktopFixture
{
protected:
    void TearDown() override
    {
        for (auto& p : programs)
            p->kill();
        programs.clear();
        DesktopFixture::TearDown();
    }

    juce::ChildProcess& start (const juce::File& program, const juce::StringArray& arguments = {})
    {
        programs.push_back (std::make_unique<juce::ChildProcess>());
        juce::StringArray command { program.getFullPathName() };
        command.addArray (arguments);
        EXPECT_TRUE (programs.back()->start (command, 0));
        return *programs.back();
    }

    /** A copy of the program in a folder of its own, with only the given companions beside it. */
    juce::File programAlone (bool withHelper, bool withPage)
    {
        const auto folder = temp.file (juce::String ("alone-") + (withHelper ? "h" : "") + (withPage ? "p" : ""));
        folder.createDirectory();
        const juce::File built (SONALTO_TEST_PROGRAM);
        const auto copy = folder.getChildFile ("sonalto");
        EXPECT_TRUE (built.copyFileTo (copy));
        copy.setExecutePermission (true);
        if (withHelper)
        {
            EXPECT_TRUE (built.getSiblingFile ("sonalto-webview").copyFileTo (folder.getChildFile ("sonalto-webview")));
            folder.getChildFile ("sonalto-webview").setExecutePermission (true);
        }
        if (withPage)
            EXPECT_TRUE (built.getSiblingFile ("ui-prototype.zip").copyFileTo (folder.getChildFile ("ui-prototype.zip")));
        return copy;
    }

    std::vector<std::unique_ptr<juce::ChildProcess>> programs;
};
} // namespace

TEST_F (DesktopProgram, PathsOnTheCommandLineAreImported)
{
    const auto album = temp.file ("Cli Album");
    writeTone (album.getChildFile ("a.wav"), -20.0, 1.0, 440.0);
    writeTone (album.getChildFile ("surround.wav"), -20.0, 1.0, 440.0, 3);
    auto& program = start (juce::File (SONALTO_TEST_PROGRAM), { "--ignored-option", album.getFullPathName() });
    // The three-channel file is refused with its notice, which test mode writes to the log: the
    // folder was imported.
    EXPECT_TRUE (MessageThread::waitFor ([] { return testLogFile().loadFileAsString().contains ("alert:multichannel_skipped"); }, 30000));
    EXPECT_TRUE (program.isRunning());
}

TEST_F (DesktopProgram, TwoStartsAreTwoIndependentWindows)
{
    auto& first = start (juce::File (SONALTO_TEST_PROGRAM));
    auto& second = start (juce::File (SONALTO_TEST_PROGRAM));
    EXPECT_TRUE (MessageThread::waitFor ([] { return windowsTitled (mainTitle) == 2; }, 20000)) << windowsTitled (mainTitle);
    first.kill();
    juce::Thread::sleep (1000);
    EXPECT_TRUE (second.isRunning()) << "the second does not depend on the first";
    EXPECT_TRUE (MessageThread::waitFor ([] { return windowsTitled (mainTitle) == 1; }, 10000));
}

TEST_F (DesktopProgram, AMissingHelperOrPageShowsItsTextWithoutACrash)
{
    for (const auto [withHelper, withPage] : { std::pair { false, true }, std::pair { true, false } })
    {
        auto& program = start (programAlone (withHelper, withPage));
        ASSERT_TRUE (MessageThread::waitFor ([] { return windowsTitled (mainTitle) == 1; }, 20000));
        juce::Thread::sleep (2000);
        EXPECT_TRUE (program.isRunning()) << "helper " << withHelper << ", page " << withPage;
        const auto shot = screenshot (juce::String ("missing-") + (withHelper ? "page" : "helper"));
        ASSERT_TRUE (shot.isValid());
        int red = 0;
        for (int y = 0; y < shot.getHeight(); y += 1)
            for (int x = 0; x < shot.getWidth(); x += 1)
                red += closeColour (shot.getPixelAt (x, y), juce::Colour (0xff8b0000), 30) ? 1 : 0;
        EXPECT_GT (red, 30) << "the dark red failure text is shown";
        EXPECT_EQ (toolOutput ({ "pgrep", "-f", temp.path().getFullPathName() + "/alone-.*/sonalto-webview" }).trim(), "") << "no helper runs";
        program.kill();
        EXPECT_TRUE (MessageThread::waitFor ([] { return windowsTitled (mainTitle) == 0; }, 10000));
        programs.clear();
    }
}

TEST_F (DesktopProgram, TheThemeFollowsARealSwitchOfTheSystemsTheme)
{
    SystemTheme system (temp.file ("xsettingsd.conf"), "Adwaita");
    ASSERT_TRUE (system.isRunning());
    start (juce::File (SONALTO_TEST_PROGRAM));
    const auto place = settledMainWindowPlace (20000);
    ASSERT_TRUE (place.has_value());
    // Below the middle of the empty page: its own background.
    const auto spot = place->bounds.getCentre().translated (0, 120);
    const auto pageShows = [this, spot] (juce::Colour expected)
    {
        return MessageThread::waitFor ([&]
        {
            const auto shot = screenshot ("system-theme");
            return shot.isValid() && closeColour (shot.getPixelAt (spot.x, spot.y), expected, 12);
        }, 20000);
    };
    const juce::Colour light (0xffe0e5ec), dark (0xff141820);
    ASSERT_TRUE (pageShows (light)) << "a light system theme, a light page";
    system.switchTo ("Adwaita-dark");
    EXPECT_TRUE (pageShows (dark)) << "the page follows the switch to a dark theme";
    screenshot ("system-theme-dark");
    system.switchTo ("Adwaita");
    EXPECT_TRUE (pageShows (light)) << "and back";
}
