// The real executable: paths on its command line are imported as a drop would import them, two
// starts are two independent windows, a missing helper or page shows its text without a crash, a
// close from the window manager during an export ends everything in time, and the theme follows a
// real switch of the system's theme.

#include "DesktopFixture.h"

#include "controller/TestMode.h"
#include "gui/ProcessProbe.h"
#include "gui/Xdotool.h"
#include "settings/SettingsStore.h"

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
    // xwininfo's absolute corner: xdotool's geometry counts a window manager's frame in twice.
    juce::StringPairArray info;
    for (const auto& line : juce::StringArray::fromLines (toolOutput ({ "xwininfo", "-id", ids[0] })))
        info.set (line.upToFirstOccurrenceOf (":", false, false).trim(), line.fromFirstOccurrenceOf (":", false, false).trim());
    return WindowPlace { ids[0], { info["Absolute upper-left X"].getIntValue(), info["Absolute upper-left Y"].getIntValue(),
                                   info["Width"].getIntValue(), info["Height"].getIntValue() } };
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

/** A window manager on the test display while this lives: the one already running, or openbox. */
class WindowManagerSession
{
public:
    WindowManagerSession()
    {
        if (running())
            return;
        started = manager.start (juce::StringArray { "openbox", "--sm-disable" }, 0);
        MessageThread::waitFor ([] { return running(); }, 10000);
    }

    ~WindowManagerSession()
    {
        if (started)
        {
            manager.kill();
            manager.waitForProcessToFinish (5000);
        }
    }

    static bool running() { return toolOutput ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); }

private:
    juce::ChildProcess manager;
    bool started = false;
};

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

TEST_F (DesktopProgram, ClosedByTheWindowManagerDuringAnExportItEndsWithinFiveSeconds)
{
    const auto album = temp.file ("Window Manager Album");
    ASSERT_TRUE (album.createDirectory());
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE (writeLongStereoFile (album.getChildFile ("Track " + juce::String (i) + ".wav"), 180.0, 44100.0, 24));
    // FLAC with its check: long enough that the close comes in the middle.
    AppSettings settings;
    settings.exportFormat = ExportFormat::flac;
    ASSERT_TRUE (SettingsStore (home.getChildFile (".config")).save (settings));

    // Where the buttons are: the same page, batch and settings in this process.
    openWindow();
    MessageThread::call ([this, &album] { window->getMainComponent()->importPaths ({ album.getFullPathName() }); return true; });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().hasBatch(); }, 20000));
    ASSERT_TRUE (waitIdle (120000));
    const auto analyse = centreInPage ("action-analyze"), preview = centreInPage ("action-preview"), exportAll = centreInPage ("action-export");
    closeWindow();

    WindowManagerSession manager;
    ASSERT_TRUE (WindowManagerSession::running());
    auto& program = start (juce::File (SONALTO_TEST_PROGRAM), { album.getFullPathName() });
    auto place = settledMainWindowPlace (20000);
    ASSERT_TRUE (place.has_value());
    EXPECT_EQ (place->bounds.getWidth(), 672) << "the start size under a window manager";
    EXPECT_EQ (place->bounds.getHeight(), 426);
    const auto pid = processWith (album.getFullPathName());
    ASSERT_GT (pid, 0);

    // The real pointer: analyse, process the previews once that is done, then export once they are
    // (a click on a button that is not ready yet does nothing, so the export is asked again).
    const auto click = [&place] (juce::Point<int> p)
    {
        const auto moved = xdotool ({ "mousemove", juce::String (place->bounds.getX() + p.x), juce::String (place->bounds.getY() + p.y) });
        juce::Thread::sleep (80); // the page sees the pointer arrive before it is pressed
        return moved && xdotool ({ "click", "1" });
    };
    juce::Thread::sleep (1000);
    ASSERT_TRUE (click (analyse));
    juce::Thread::sleep (6000);
    ASSERT_TRUE (click (preview));
    const auto exportWrites = [&album]
    {
        for (const auto& folder : album.findChildFiles (juce::File::findDirectories, false, "*_leveled_*"))
            if (! folder.findChildFiles (juce::File::findFiles, true).isEmpty())
                return true;
        return false;
    };
    bool writing = false;
    for (int attempt = 0; attempt < 60 && ! writing; ++attempt)
    {
        juce::Thread::sleep (1000);
        ASSERT_TRUE (click (exportAll));
        writing = MessageThread::waitFor (exportWrites, 1000);
    }
    screenshot ("window-manager-close-exporting");
    ASSERT_TRUE (writing) << "the export did not start";

    const auto helper = childProcessesOf (pid);
    ASSERT_FALSE (helper.empty()) << "the helper runs under the program";
    std::vector<int> below (helper);
    for (auto h : helper)
        for (auto w : childProcessesOf (h))
            below.push_back (w);
    ASSERT_GT (below.size(), helper.size()) << "WebKit's processes run under the helper";

    // The window manager's close: _NET_CLOSE_WINDOW to it, WM_DELETE_WINDOW from it to the program.
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (toolOutput ({ "wmctrl", "-i", "-c", place->id }).trim(), "");
    EXPECT_TRUE (MessageThread::waitFor ([pid] { return ! processIsRunning (pid); }, 5000)) << "the program still runs 5 s after the close";
    std::cerr << "the program ended " << (juce::Time::getMillisecondCounterHiRes() - asked) << " ms after the window manager's close\n";
    EXPECT_FALSE (program.isRunning());
    for (auto p : below)
        EXPECT_TRUE (MessageThread::waitFor ([p] { return ! processIsRunning (p); }, 5000)) << "still running: " << p;

    // No partial file: whatever the export left is complete, and it was cancelled, not finished.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int complete = 0;
    for (const auto& folder : album.findChildFiles (juce::File::findDirectories, false, "*_leveled_*"))
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        {
            if (f.hasFileExtension ("csv"))
                continue;
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
            ASSERT_NE (reader, nullptr) << "an unreadable leftover: " << f.getFullPathName();
            EXPECT_EQ (reader->lengthInSamples, (juce::int64) (180.0 * 44100.0)) << "a partial file: " << f.getFullPathName();
            ++complete;
        }
    EXPECT_LT (complete, 12);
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
