// The window itself: its title, sizes and size limits, a size the page asks for, the background
// following the theme; closing it during an export and while idle; the failure texts instead of
// the page.

#include "DesktopFixture.h"

#include "settings/SettingsStore.h"
#include "web/HostTexts.h"

#include <csignal>
#include <filesystem>
#include <fstream>

namespace
{
class DesktopWindow : public DesktopFixture
{
};

/** The processes whose parent is pid (pgrep -P). */
std::vector<int> childrenOf (int pid)
{
    juce::ChildProcess pgrep;
    std::vector<int> children;
    if (! pgrep.start (juce::StringArray { "pgrep", "-P", juce::String (pid) }))
        return children;
    for (const auto& line : juce::StringArray::fromLines (pgrep.readAllProcessOutput()))
        if (line.trim().isNotEmpty())
            children.push_back (line.trim().getIntValue());
    pgrep.waitForProcessToFinish (5000);
    return children;
}

bool processGone (int pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    const juce::String stat { std::string { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() } };
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}
} // namespace

TEST_F (DesktopWindow, TitleSizesLimitsAndTheSizeThePageAsksFor)
{
    openWindow();
    const auto [title, content, bounds] = MessageThread::call ([this]
    {
        return std::tuple { window->getName(), window->getContentComponent()->getBounds(), window->getBounds() };
    });
    EXPECT_EQ (title, juce::String (juce::CharPointer_UTF8 ("Sonalto声衡器")));
    EXPECT_EQ (content.getWidth(), 672);
    EXPECT_EQ (content.getHeight(), 426);
    const auto centre = MessageThread::call ([] { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre(); });
    EXPECT_LE (std::abs (bounds.getCentreX() - centre.x), 2) << "centred";

    const auto limits = MessageThread::call ([this]
    {
        auto* c = window->getConstrainer();
        return std::tuple { c->getMinimumWidth(), c->getMinimumHeight(), c->getMaximumWidth(), c->getFixedAspectRatio() };
    });
    EXPECT_EQ (std::get<0> (limits), 480);
    EXPECT_EQ (std::get<1> (limits), 304);
    EXPECT_EQ (std::get<2> (limits), 4096);
    EXPECT_NEAR (std::get<3> (limits), 1120.0 / 710.0, 1e-9);

    js ("window.__resizeFinished = 0; window.__JUCE__.backend.addEventListener('windowResizeFinished', () => window.__resizeFinished++); true");
    invoke ("requestWindowSize", juce::Array<juce::var> { 800, 500, false });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getWidth() == 800 && window->getHeight() == 539; }, 5000))
        << MessageThread::call ([this] { return window->getBounds().toString(); });
    EXPECT_TRUE (waitForPage ("window.__resizeFinished === 1")) << "the page heard the resize end";
    EXPECT_NEAR (MessageThread::call ([this] { return window->getConstrainer()->getFixedAspectRatio(); }), 800.0 / 539.0, 1e-9);
    EXPECT_TRUE (waitForPage ("window.innerWidth === 800")) << "the page follows the window";

    // Dark theme: the window's background and the page's own first pixels.
    invoke ("setFollowSystemTheme", juce::Array<juce::var> { false });
    invoke ("setUiTheme", juce::Array<juce::var> { "dark" });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getBackgroundColour() == juce::Colour (0xff141820); }, 5000));
    const auto spot = MessageThread::call ([this] { return window->getScreenBounds().getCentre().translated (0, 120); });
    juce::Colour seen;
    for (int attempt = 0; attempt < 20 && ! closeColour (seen, juce::Colour (0xff141820), 12); ++attempt)
    {
        juce::Thread::sleep (250); // the page repaints on its own time
        const auto shot = screenshot ("window-dark-800x500");
        ASSERT_TRUE (shot.isValid());
        seen = shot.getPixelAt (spot.x, spot.y);
    }
    EXPECT_TRUE (closeColour (seen, juce::Colour (0xff141820), 12)) << seen.toString();
    closeWindow();
    EXPECT_EQ (savedSettings().uiTheme, AppSettings::themeDark);
}

TEST_F (DesktopWindow, ClosingDuringAnExportCancelsItAndEndsTheHelper)
{
    const auto album = temp.file ("Long Album");
    ASSERT_TRUE (album.createDirectory());
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE (writeLongStereoFile (album.getChildFile ("Track " + juce::String (i) + ".wav"), 180.0, 44100.0, 24));
    openWindow();
    MessageThread::call ([this, &album] { window->getMainComponent()->importPaths ({ album.getFullPathName() }); return true; });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().hasBatch(); }, 20000));
    ASSERT_TRUE (waitIdle (120000));
    MessageThread::call ([this] { window->getMainComponent()->getController().previewProcess(); return true; });
    ASSERT_TRUE (waitIdle (120000));
    ASSERT_TRUE (onController ([] (AppController& c) { return c.isExportReady(); }));

    const auto helper = MessageThread::call ([this] { return window->getMainComponent()->getWebApp()->getWebView()->getHelperProcessId(); });
    ASSERT_GT (helper, 0);
    const auto webkit = childrenOf (helper);
    EXPECT_FALSE (webkit.empty()) << "WebKit's processes run under the helper";

    // FLAC with verification: long enough that the close comes in the middle.
    invoke ("setExportFormat", juce::Array<juce::var> { "flac", "24" });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().settings().exportFormat == ExportFormat::flac; }, 5000));
    MessageThread::call ([this] { window->getMainComponent()->getController().exportAll(); return true; });
    ASSERT_TRUE (MessageThread::waitFor ([this]
    {
        auto& c = window->getMainComponent()->getController();
        return c.jobKind() == JobKind::exportFiles;
    }, 60000));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    closeWindow();
    const auto closedMs = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_LT (closedMs, 5000.0);
    std::cerr << "closing during the export took " << closedMs << " ms\n";

    // No partial file: whatever the export left is complete, or gone.
    const auto levelled = album.findChildFiles (juce::File::findDirectories, false, "*_leveled_*");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int complete = 0;
    for (const auto& folder : levelled)
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
            ASSERT_NE (reader, nullptr) << "an unreadable leftover: " << f.getFullPathName();
            EXPECT_EQ (reader->lengthInSamples, (juce::int64) (180.0 * 44100.0)) << "a partial file: " << f.getFullPathName();
            ++complete;
        }
    EXPECT_LT (complete, 12) << "the export was cancelled, not finished";

    EXPECT_TRUE (MessageThread::waitFor ([helper] { return processGone (helper); }, 5000)) << "the helper still runs";
    for (auto pid : webkit)
        EXPECT_TRUE (MessageThread::waitFor ([pid] { return processGone (pid); }, 5000)) << "a WebKit process still runs: " << pid;
}

TEST_F (DesktopWindow, ClosingWhileIdleSavesNothingThatDidNotChange)
{
    openWindow();
    invoke ("setTargetLevelDb", juce::Array<juce::var> { -21.0 });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return savedSettings().targetRmsDbfs == -21.0f; }, 5000));
    closeWindow();

    const auto file = SettingsStore (home.getChildFile (".config")).settingsFile();
    const auto before = file.loadFileAsString();
    const auto modified = file.getLastModificationTime();
    juce::Thread::sleep (1100); // modification times have one-second steps on some file systems
    openWindow();
    juce::Thread::sleep (1500); // the start-up refreshes and the page's first state
    closeWindow();
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (file.getLastModificationTime(), modified);
}

TEST_F (DesktopWindow, MissingPageOrRuntimeShowsItsTextAndNoWebView)
{
    struct Case
    {
        const char* what;
        bool withPage;
        bool withHelper;
        juce::String text;
    };
    for (const auto& c : { Case { "no page", false, true, resourcesMissingText() },
                           Case { "no helper", true, false, webRuntimeMissingText() } })
    {
        auto result = MessageThread::call ([this, &c]
        {
            AppController controller (home.getChildFile (".config"));
            WebAppComponent::Setup setup;
            setup.resources = {};
            if (c.withPage)
                setup.resources.archiveBesideExecutable = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                              .getSiblingFile ("ui-prototype.zip");
            if (! c.withHelper)
                setup.helperExecutable = temp.file ("no-such-helper");
            auto host = std::make_unique<WebAppComponent> (controller, std::move (setup));
            auto shown = std::tuple { host->getErrorLabel().isVisible(), host->getErrorLabel().getText(), host->getWebView() == nullptr };
            host.reset();
            controller.shutdown();
            return shown;
        });
        EXPECT_TRUE (std::get<0> (result)) << c.what;
        EXPECT_EQ (std::get<1> (result), c.text) << c.what;
        EXPECT_TRUE (std::get<2> (result)) << c.what << ": no web view is started";
    }
    EXPECT_TRUE (webRuntimeMissingText().contains ("libwebkit2gtk-4.1-0"));
}

TEST_F (DesktopWindow, AHelperKilledDuringANativeCallComesBackWithTheBatchAndNothingLost)
{
    const auto album = temp.file ("Album");
    for (const auto* name : { "01 One.wav", "02 Two.wav", "Disc 2/03 Three.wav" })
        writeTone (album.getChildFile (name), -24.0, 3.0, 440.0);
    openWindow();
    MessageThread::call ([this, &album] { window->getMainComponent()->importPaths ({ album.getFullPathName() }); return true; });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().hasBatch(); }, 20000));
    ASSERT_TRUE (waitIdle());
    invoke ("setTargetLevelDb", juce::Array<juce::var> { -21.0 });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return savedSettings().targetRmsDbfs == -21.0f; }, 5000));
    invoke ("analyzeAll", juce::Array<juce::var>()); // measured again for the new target
    ASSERT_TRUE (waitForPage ("!document.querySelector('[data-testid=\"action-preview\"]').disabled"));
    ASSERT_TRUE (waitIdle());

    // The page asks for the in-memory check, and its helper dies at once.
    const auto helper = MessageThread::call ([this] { return window->getMainComponent()->getWebApp()->getWebView()->getHelperProcessId(); });
    ASSERT_GT (helper, 0);
    invoke ("previewProcess", juce::Array<juce::var>());
    ASSERT_EQ (::kill (helper, SIGKILL), 0);

    // The call reached the controller, whose job ran on; a new helper shows the batch as it is now.
    ASSERT_TRUE (waitIdle());
    ASSERT_TRUE (onController ([] (AppController& c) { return c.isExportReady(); })) << "the check ran";
    EXPECT_TRUE (MessageThread::waitFor ([this, helper] {
        const auto* view = window->getMainComponent()->getWebApp()->getWebView();
        return view->getHelperProcessId() > 0 && view->getHelperProcessId() != helper;
    }, 20000)) << "a new helper started";
    ASSERT_TRUE (waitForPage ("[...document.querySelectorAll('[role=\"row\"]')].filter(r => r.textContent.includes('.wav')).length === 3", 30000))
        << "the new page lists the batch";
    ASSERT_TRUE (waitForPage ("!document.querySelector('[data-testid=\"action-export\"]').disabled")) << "and offers the export";
    EXPECT_EQ (savedSettings().targetRmsDbfs, -21.0f) << "the settings were kept";

    // The program goes on: the new page's export writes every file.
    invoke ("exportAll", juce::Array<juce::var>());
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().lastExport().present; }, 30000));
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (onController ([] (AppController& c) { return c.lastExport().exported; }), 3);
    ASSERT_TRUE (waitForPage ("document.querySelector('[data-testid=\"last-export\"]') !== null"));
    closeWindow();
}

TEST_F (DesktopWindow, AHelperKilledDuringADragTakesTheDropCardAwayAndTheNextDragImports)
{
    const auto album = temp.file ("Dragged");
    for (const auto* name : { "01 One.wav", "02 Two.wav" })
        writeTone (album.getChildFile (name), -24.0, 1.0, 440.0);
    openWindow();
    invoke ("setTargetLevelDb", juce::Array<juce::var> { -21.0 });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return savedSettings().targetRmsDbfs == -21.0f; }, 5000));
    auto* const overlay = MessageThread::call ([this] { return window->getMainComponent()->getWebApp()->getDropOverlay(); });
    ASSERT_NE (overlay, nullptr);

    bool cardLeftAfterKill = true;
    dragOntoWindow ({ album.getFullPathName() }, [&] {
        const auto helper = MessageThread::call ([this] { return window->getMainComponent()->getWebApp()->getWebView()->getHelperProcessId(); });
        ASSERT_EQ (::kill (helper, SIGKILL), 0);
        cardLeftAfterKill = ! MessageThread::waitFor ([overlay] { return ! overlay->isActive(); }, 5000);
    });
    EXPECT_TRUE (overlayShownDuringDrag);
    EXPECT_FALSE (cardLeftAfterKill) << "the drop card went away with the helper that carried the drag";
    ASSERT_TRUE (waitForPage ("document.querySelector('[data-testid=\"action-analyze\"]') !== null", 30000)) << "the page came back";
    ASSERT_TRUE (waitIdle());
    EXPECT_FALSE (MessageThread::call ([overlay] { return overlay->isActive(); }));

    // The drop released over the dead helper's view may or may not have arrived; the next one does.
    dragOntoWindow ({ album.getFullPathName() });
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().hasBatch(); }, 20000));
    ASSERT_TRUE (waitIdle());
    int entries = 0;
    onController ([&entries] (AppController& c) { c.withEntries ([&entries] (const auto& e) { entries = (int) e.size(); }); return true; });
    EXPECT_EQ (entries, 2) << "each file once";
    ASSERT_TRUE (waitForPage ("[...document.querySelectorAll('[role=\"row\"]')].filter(r => r.textContent.includes('.wav')).length === 2", 30000));
    EXPECT_EQ (savedSettings().targetRmsDbfs, -21.0f);
    closeWindow();
}
