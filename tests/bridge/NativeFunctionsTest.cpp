/*
 * Drives the functions the page can call, by name and with loosely typed juce::var arguments, and
 * checks what they do to the controller, the saved settings, the page's events and the host
 * window. A fixture test calls makeBridge first and then goes through call. Imports, previews and
 * exports carry on after call returns, so the tests wait for idle before reading their results.
 * Plain tests beside them cover the argument conversions and the window arithmetic without a
 * bridge, and the last test runs the registered functions against a table of bad arguments.
 */
#include "bridge/BridgeFixture.h"
#include "bridge/BridgeTestSupport.h"
#include "bridge/NativeArguments.h"
#include "bridge/WindowSizing.h"

#include <cmath>
#include <limits>

using NativeFunctions = BridgeFixture;

TEST_F (NativeFunctions, AreRegisteredInTheProtocolOrder)
{
    makeBridge();
    juce::StringArray names;
    for (const auto& [name, fn] : bridge->nativeFunctions())
        names.add (name.toString());
    // Joined into one string, so adding, removing, renaming or moving a function fails here and
    // the message shows both lists.
    EXPECT_EQ (names.joinIntoString (" ").toStdString(),
               "getAppState browseForFiles browseOutputDirectory importPaths previewProcess exportAll clearBatch "
               "analyzeAll cancelJob resetAdvancedSettings setUiTheme setFollowSystemTheme setUiLanguage "
               "setLoudnessMode setTargetPreset setTargetLevelDb addCustomTargetDb removeCustomTargetDb "
               "setDetentSlotDb setGainMode setEntryOffset setEntryExcluded revealOutputFolder revealExportReport "
               "setExportFormat setExportVerify setSilenceThresholdDbfs setMaxGainUpDb setMaxGainDownDb "
               "setUseTruePeakForWarning setPeakCeiling setNamingMode openExternalUrl sendFeedback checkForUpdates "
               "skipUpdateVersion getNativeChromeMetrics requestWindowSize playPreview pausePreview stopPreview "
               "seekPreview setPreviewLane setLimitPeaks setKeepTags");
}

TEST (NativeArguments, ConversionsFollowTheVarRules)
{
    using namespace nativeArgs;
    // Slot 9 lies past the end and plays an argument the page left out: text gives an empty string
    // there, number and flag give the fallback passed in.
    const juce::Array<juce::var> args { "3x", 2.5, "  -7 apples", juce::var(), true };
    EXPECT_EQ (text (args, 0), "3x");
    EXPECT_EQ (text (args, 9), "");
    EXPECT_FLOAT_EQ (number (args, 1, 0.0f), 2.5f);
    EXPECT_FLOAT_EQ (number (args, 2, 0.0f), -7.0f) << "a string gives its leading number";
    EXPECT_FLOAT_EQ (number (args, 9, -18.0f), -18.0f);
    EXPECT_TRUE (flag (args, 4, false));
    EXPECT_TRUE (flag (args, 9, true));
    // index reads text by its leading integer: 3x gives 3, the blanks before -7 are skipped, and a
    // void value gives 0.
    EXPECT_EQ (index (args, 0), 3);
    EXPECT_EQ (index (args, 2), -7);
    EXPECT_EQ (index (args, 3), 0);
    EXPECT_EQ (leadingInteger (""), 0);
    EXPECT_EQ (leadingInteger ("99999999999999999999"), std::numeric_limits<int>::max()) << "saturated, not overflowed";
    EXPECT_EQ (leadingInteger ("-99999999999999999999"), std::numeric_limits<int>::min());
    EXPECT_EQ (roundToEvenInt (-23.05f * 10.0f), -230) << "-230.5 in single precision rounds to even";
    // Converting NaN or infinity to int with a plain cast is undefined in C++, so these two need
    // results of their own: 0 and the largest int.
    EXPECT_EQ (roundToEvenInt (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (roundToEvenInt (std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max());

    // Blank items are dropped, the others are trimmed, and the number 5 inside the list becomes
    // the text 5.
    juce::Array<juce::var> list { " /a ", "", "  ", 5 };
    EXPECT_EQ (pathList (juce::var (list)).joinIntoString ("|"), "/a|5");
    EXPECT_EQ (pathList ("  /one  ").joinIntoString ("|"), "/one");
    // Outside a list just a string counts as a path. An object or a bare number gives an empty
    // list, although a number inside a list is accepted.
    EXPECT_TRUE (pathList (juce::var (new juce::DynamicObject())).isEmpty());
    EXPECT_TRUE (pathList (3.0).isEmpty());
}

TEST_F (NativeFunctions, SettingsCommandsReadTheirWordsAndNumbers)
{
    makeBridge();
    struct Case
    {
        std::string function;
        // The kind of var matters as well as its value: for setPeakCeiling the text -3 leaves the
        // stored level alone, while the integer -3 replaces it.
        juce::Array<juce::var> args;
        // The predicates test the stored form, which can differ from the argument. For instance,
        // exportBitDepth holds 2 for a depth of 24 and 1 for 16.
        std::function<bool (const AppSettings&)> holds;
        const char* what;
    };
    // The rows run in order on one controller and settings carry over, so they cannot be shuffled
    // freely. The setPeakCeiling row with just a flag expects the -3 stored by the row before it,
    // and the detent row writes to detentSlotsLufs because lufs was chosen earlier.
    const std::vector<Case> cases = {
        { "setTargetPreset", { "-20" }, [] (const AppSettings& s) { return s.targetRmsDbfs == -20.0f; }, "-20" },
        { "setTargetPreset", { "-20 " }, [] (const AppSettings& s) { return s.targetRmsDbfs == -18.0f; }, "-20 with a blank is -18" },
        { "setTargetPreset", { "-23" }, [] (const AppSettings& s) { return s.targetRmsDbfs == -23.0f; }, "-23" },
        { "setTargetLevelDb", {}, [] (const AppSettings& s) { return s.targetRmsDbfs == -18.0f; }, "no argument: -18" },
        { "setTargetLevelDb", { "-12.5dB" }, [] (const AppSettings& s) { return s.targetRmsDbfs == -12.5f; }, "leading number of a text" },
        { "setUiLanguage", { " EN-us" }, [] (const AppSettings& s) { return s.uiLanguage == 1; }, "en in any case" },
        { "setUiLanguage", { "" }, [] (const AppSettings& s) { return s.uiLanguage == 0; }, "empty: Chinese" },
        { "setUiLanguage", { "english" }, [] (const AppSettings& s) { return s.uiLanguage == 1; }, "english" },
        { "setLoudnessMode", { "LUFS" }, [] (const AppSettings& s) { return s.targetMode == TargetMode::rms; }, "words are case-sensitive" },
        { "setLoudnessMode", { "lufs" }, [] (const AppSettings& s) { return s.targetMode == TargetMode::lufs; }, "lufs" },
        { "setExportVerify", { "markdown" }, [] (const AppSettings& s) { return s.exportVerify == AppSettings::verifyCsv; }, "markdown is csv" },
        { "setExportVerify", { "verify" }, [] (const AppSettings& s) { return s.exportVerify == AppSettings::verifyMeasure; }, "verify" },
        { "setExportFormat", { "aiff", "24" }, [] (const AppSettings& s) { return s.exportFormat == ExportFormat::aiff && s.exportBitDepth == 2; }, "aiff 24" },
        { "setExportFormat", { juce::var ("mp3"), juce::var (16) }, [] (const AppSettings& s) { return s.exportFormat == ExportFormat::wav && s.exportBitDepth == 1; }, "unknown format: wav; 16 as a number" },
        { "setPeakCeiling", { true, "-3" }, [] (const AppSettings& s) { return s.enforcePeakCeiling && s.peakCeilingDb == -1.0f; }, "a string level keeps the stored one" },
        { "setPeakCeiling", { true, -3 }, [] (const AppSettings& s) { return s.peakCeilingDb == -3.0f; }, "an integer level" },
        { "setPeakCeiling", { false }, [] (const AppSettings& s) { return ! s.enforcePeakCeiling && s.peakCeilingDb == -3.0f; }, "flag only" },
        { "setNamingMode", { "suffix" }, [] (const AppSettings& s) { return s.namingMode == 1; }, "suffix" },
        { "setKeepTags", { false }, [] (const AppSettings& s) { return ! s.keepTags; }, "tags off" },
        { "setKeepTags", {}, [] (const AppSettings& s) { return s.keepTags; }, "default on" },
        { "setGainMode", { "group" }, [] (const AppSettings& s) { return s.gainMode == GainMode::group; }, "group" },
        { "setMaxGainUpDb", {}, [] (const AppSettings& s) { return s.maxGainUpDb == 24.0f; }, "default 24" },
        { "setDetentSlotDb", { 1.9, -14 }, [] (const AppSettings& s) { return s.detentSlotsLufs[1] == -14.0f; }, "slot truncated, in the loudness mode set above" },
        { "setUiTheme", { "Dark" }, [] (const AppSettings& s) { return s.uiTheme == 0; }, "Dark is not dark" },
        { "setFollowSystemTheme", {}, [] (const AppSettings& s) { return ! s.followSystemTheme; }, "default false" },
        { "setUiTheme", { "dark" }, [] (const AppSettings& s) { return s.uiTheme == 1; }, "dark" },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (call (c.function, c.args)) << c.what;
        // The same predicate runs on the live settings and then on the saved ones, so a command
        // that changes one without the other fails.
        EXPECT_TRUE (c.holds (controller->settings())) << c.function << ": " << c.what;
        EXPECT_TRUE (c.holds (savedSettings())) << "saved: " << c.function << ": " << c.what;
    }
}

TEST_F (NativeFunctions, StateAndBatchFunctions)
{
    makeBridge();
    // getAppState answers with JSON text, hence the parse. The argument true asks for a summary of
    // three keys; without it the answer is the full document with entries.
    auto summary = juce::JSON::parse (call ("getAppState", { true }).toString());
    EXPECT_EQ (words ("busy hasBatch statusText"), keysOf (summary));

    EXPECT_TRUE (call ("importPaths", { juce::var (juce::Array<juce::var> { " ", "" }) }));
    EXPECT_FALSE (controller->isBusy()) << "only blank paths: nothing imported";

    // The blanks after the path have to be trimmed, or the name would not match the file.
    EXPECT_TRUE (call ("importPaths", { tone ("x/a.wav").getFullPathName() + "  " }));
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (entries().size(), 1u) << "one path as a string";

    tone ("x/b.wav");
    tone ("x/c.wav");
    tone ("x/d.wav");
    // The folder holds a.wav to d.wav, and the batch must end with four entries: a.wav, imported
    // before, may not appear twice.
    EXPECT_TRUE (call ("importPaths", { juce::var (juce::Array<juce::var> { music().getChildFile ("x").getFullPathName() }) }));
    ASSERT_TRUE (waitIdle());
    // Fatal on a wrong count, because entries()[3] is read below.
    ASSERT_EQ (entries().size(), 4u);
    EXPECT_TRUE (call ("setEntryOffset", { juce::var ("3x"), juce::var (2.0) }));
    EXPECT_FLOAT_EQ ((float) entries()[3].userOffsetDb, 2.0f) << "3x addresses entry 3";

    // The fixture records requests for a dialog, so the test can count them without anyone
    // choosing a file.
    EXPECT_TRUE (call ("browseOutputDirectory"));
    EXPECT_TRUE (call ("browseForFiles"));
    EXPECT_EQ (filesDialogs, 1);
    EXPECT_EQ (folderDialogs.size(), 1);

    // The order matters from here on: the preview makes the batch ready for export, and the reveal
    // functions come after the export because they need its folder and its report.
    EXPECT_TRUE (call ("previewProcess"));
    ASSERT_TRUE (waitIdle());
    EXPECT_TRUE (controller->isExportReady());
    EXPECT_TRUE (call ("exportAll"));
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (controller->lastExport().exported, 4);
    EXPECT_TRUE (call ("revealOutputFolder"));
    EXPECT_EQ (openedFolders.size(), 1u);
    EXPECT_TRUE (call ("revealExportReport"));
    EXPECT_EQ (shownFiles.size(), 1u);
}

TEST_F (NativeFunctions, DialogsAreNotOpenedWhileBusy)
{
    makeBridge();
    controller->importPaths ({ tone ("a.wav", 0.25, 20.0).getFullPathName() });
    // Asserted because the rest proves something just while a job is running; on an idle
    // controller the dialogs would be requested.
    ASSERT_TRUE (controller->isBusy());
    call ("browseForFiles");
    call ("browseOutputDirectory");
    EXPECT_EQ (filesDialogs, 0);
    EXPECT_EQ (folderDialogs.size(), 0);
    // Cancelling lets the job end early, so the test does not leave it running behind itself.
    call ("cancelJob");
    EXPECT_TRUE (waitIdle());
}

TEST_F (NativeFunctions, OutsideThePageFunctions)
{
    makeBridge();
    // Both calls complete with true, yet one address is launched: the javascript one is dropped
    // without an error, and the https one is trimmed first.
    EXPECT_TRUE (call ("openExternalUrl", { "javascript:alert(1)" }));
    EXPECT_TRUE (call ("openExternalUrl", { " https://sonalto.example/help " }));
    EXPECT_EQ (launched.joinIntoString ("|"), "https://sonalto.example/help");

    EXPECT_FALSE (call ("sendFeedback", { "   " }));
    EXPECT_TRUE (call ("sendFeedback", { "It works" }));
    // Entry 1, because the help page launched above is entry 0.
    EXPECT_TRUE (launched[1].startsWith ("mailto:feedback@sonalto.example?"));

    EXPECT_TRUE (call ("skipUpdateVersion", { "v9.1" }));
    EXPECT_TRUE (call ("checkForUpdates"));
    EXPECT_TRUE (call ("checkForUpdates")) << "the second completes and starts nothing";
    ASSERT_TRUE (runMessageLoopUntil ([this] { return page.count ("updatePrompt") > 0; }, 10000));
    // The wait above stops at the first prompt. These extra 300 ms give a second one time to
    // arrive before the count is compared.
    runMessageLoopFor (300);
    EXPECT_EQ (page.count ("updatePrompt"), 1);
    EXPECT_EQ (page.last ("updatePrompt")->payload["kind"].toString(), "failed");

    auto metrics = call ("getNativeChromeMetrics");
    EXPECT_EQ (words ("titleBarInset windowChromeHeight workAreaWidth workAreaHeight"), keysOf (metrics));
}

TEST (WindowSizing, TargetBoundsCentreAndScaleIntoTheInsetArea)
{
    const juce::Rectangle<double> area (0, 0, 1920, 1040);
    // Centred in the area: (1920 - 800) / 2 = 560, and (1040 - 539) / 2 = 250.5, which comes out
    // as 251. The current position 5, 5 plays no part while an area is known.
    EXPECT_EQ (windowSizing::targetBounds (800, 539, { 5, 5, 100, 100 }, area), juce::Rectangle<int> (560, 251, 800, 539));
    // Too tall for the area, which loses 8 at the top and bottom: 1040 - 16 = 1024. Scaling by
    // 1024 / 2039 keeps the aspect, so the width becomes 1506.6, rounded to 1507.
    const auto big = windowSizing::targetBounds (3000, 2039, { 5, 5, 100, 100 }, area);
    EXPECT_EQ (big.getHeight(), 1024);
    EXPECT_EQ (big.getWidth(), windowSizing::roundHalfEven (3000.0 * 1024.0 / 2039.0));
    EXPECT_EQ (big.getY(), 8);
    // With no area to centre in, the window keeps its top-left corner and takes the requested size
    // unscaled.
    EXPECT_EQ (windowSizing::targetBounds (800, 539, { 5, 6, 100, 100 }, std::nullopt), juce::Rectangle<int> (5, 6, 800, 539));
    // Here the width decides: 800 shrinks to 10, and 539 * 10 / 800 = 6.7 becomes 7.
    EXPECT_EQ (windowSizing::targetBounds (800, 539, {}, juce::Rectangle<double> (0, 0, 10, 10)), juce::Rectangle<int> (0, 2, 10, 7))
        << "an area of 16 or less is not inset";
    // 0.6 of each side: 480, and 323.4 rounded to 323.
    EXPECT_EQ (windowSizing::minimumSizeFor (800, 539), juce::Point<int> (480, 323));
    // 0.6 of 339 would be 203, but the height stops at 304 and the width follows the aspect: 1000
    // * 304 / 339 = 896.8, rounded to 897.
    EXPECT_EQ (windowSizing::minimumSizeFor (1000, 339), juce::Point<int> (897, 304));
}

TEST_F (NativeFunctions, RequestWindowSizeResizesTheHostsWindowOnce)
{
    makeBridge();
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::Component content;
    window.setContentNonOwned (&content, false);
    window.setBounds (0, 0, 672, 465);
    bridge->attachHost (&content);

    // The requested height is that of the content. The window adds 39 for its chrome, 500 + 39 =
    // 539, and the constrainer's ratio and minimum size are worked out from that outer size.
    EXPECT_TRUE (call ("requestWindowSize", { 800, 500, false }));
    EXPECT_EQ (window.getWidth(), 800);
    EXPECT_EQ (window.getHeight(), 539);
    EXPECT_NEAR (bridge->getConstrainer().getFixedAspectRatio(), 800.0 / 539.0, 1e-12);
    EXPECT_EQ (bridge->getConstrainer().getMinimumWidth(), 480);
    EXPECT_EQ (page.count ("windowResizeFinished"), 1);

    // Moves the window away from the requested size, so that a repeat that did get applied would
    // be visible.
    window.setBounds (0, 0, 700, 700);
    // One pixel off the last request in each direction still counts as the same request.
    EXPECT_TRUE (call ("requestWindowSize", { 801, 501, false }));
    EXPECT_EQ (window.getWidth(), 700) << "a repeat of the last request does nothing";

    // Two animated resizes: both finish, the aspect comes back from the last one only.
    EXPECT_TRUE (call ("requestWindowSize", { 900, 500, true, 60 }));
    // No message loop runs between the two calls, so this one arrives before the first animation
    // has had a chance to play out.
    EXPECT_TRUE (call ("requestWindowSize", { 1000, 500, true, 60 }));
    // Zero means no fixed ratio in JUCE. It is lifted during the animation, whose way from 700 x
    // 700 to the target passes through other ratios.
    EXPECT_EQ (bridge->getConstrainer().getFixedAspectRatio(), 0.0);
    // The plain resize sent one event and the ignored repeat none, so the two animated resizes
    // bring the count to three.
    runMessageLoopUntil ([this] { return page.count ("windowResizeFinished") == 3; }, 3000);
    EXPECT_EQ (page.count ("windowResizeFinished"), 3);
    EXPECT_NEAR (bridge->getConstrainer().getFixedAspectRatio(), 1000.0 / 539.0, 1e-12);
    // The window does not own content, so it is taken out here instead of leaving that to the
    // order in which the locals are destroyed.
    window.clearContentComponent();
}

namespace
{
/** The bad argument lists every function must survive: none, wrong kinds, extremes. */
std::vector<std::pair<std::string, juce::Array<juce::var>>> badArgumentLists (const juce::String& megabyte,
                                                                             const juce::var& manyPaths)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // list and object are reference-counted vars, so the four slots of a row share one underlying
    // value.
    juce::var list (juce::Array<juce::var> { 1, "a", juce::var() });
    juce::var object (new juce::DynamicObject());
    // Four values fill the longest call used in these tests, requestWindowSize with width, height,
    // flag and duration; functions that read fewer leave the rest unused.
    return {
        { "none", {} },
        { "number for text", { 42, 42, 42, 42 } },
        { "text for number", { "abc", "abc", "abc", "abc" } },
        { "list", { list, list, list, list } },
        { "object", { object, object, object, object } },
        { "null", { juce::var(), juce::var(), juce::var(), juce::var() } },
        { "NaN", { nan, nan, nan, nan } },
        { "infinity", { inf, -inf, inf, -inf } },
        { "1e308", { 1e308, -1e308, 1e308, 1e308 } },
        { "1 MB string", { megabyte, megabyte, megabyte, megabyte } },
        { "10000 paths", { manyPaths, manyPaths, manyPaths, manyPaths } },
    };
}

bool withinRanges (const AppSettings& s)
{
    // std::isfinite is overloaded and cannot be passed to std::all_of by name, hence the lambda.
    // For maxGainDownDb and silenceThresholdDbfs it is the whole test, as no range is checked for
    // them.
    auto finite = [] (float v) { return std::isfinite (v); };
    return finite (s.targetRmsDbfs) && s.targetRmsDbfs >= -60.0f && s.targetRmsDbfs <= 0.0f
           && finite (s.targetLufs) && s.targetLufs >= -60.0f && s.targetLufs <= 0.0f
           && finite (s.maxGainUpDb) && s.maxGainUpDb >= 0.0f && s.maxGainUpDb <= 48.0f
           && finite (s.maxGainDownDb) && finite (s.silenceThresholdDbfs)
           && finite (s.peakCeilingDb) && s.peakCeilingDb >= -12.0f && s.peakCeilingDb <= 0.0f
           && s.customTargetsRms.size() <= 16 && s.customTargetsLufs.size() <= 16
           && std::all_of (s.customTargetsRms.begin(), s.customTargetsRms.end(), finite)
           && std::all_of (s.customTargetsLufs.begin(), s.customTargetsLufs.end(), finite);
}
} // namespace

TEST_F (NativeFunctions, EveryFunctionSurvivesBadArgumentsAndCompletesExactlyOnce)
{
    makeBridge();
    // A real batch gives the functions registered ahead of clearBatch, such as previewProcess and
    // exportAll, something to work on.
    importAndWait ({ tone ("a.wav").getFullPathName(), tone ("b.wav").getFullPathName() });

    const auto megabyte = juce::String::repeatedString ("x", 1 << 20);
    juce::Array<juce::var> paths;
    // The files are never created: the list is there for its length, and importing it must cope
    // with paths that lead nowhere.
    for (int i = 0; i < 10000; ++i)
        paths.add (temp.file ("missing/" + juce::String (i) + ".wav").getFullPathName());
    const auto lists = badArgumentLists (megabyte, juce::var (paths));

    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::Component content;
    window.setContentNonOwned (&content, false);
    window.setBounds (0, 0, 672, 465);
    // Without a host in a window, requestWindowSize would have nothing to resize and the width
    // checks below would prove nothing.
    bridge->attachHost (&content);

    for (const auto& [name, fn] : bridge->nativeFunctions())
    {
        for (const auto& [what, args] : lists)
        {
            // Shared, and captured by value in the callback, so a completion that comes after the
            // wait has timed out still writes to live memory.
            auto completions = std::make_shared<int> (0);
            auto result = std::make_shared<juce::var>();
            fn (args, [completions, result] (juce::var v) { ++*completions; *result = v; });
            runMessageLoopUntil ([completions] { return *completions > 0; }, 10000);
            // The loop above ends at the first completion. Running on for 2 ms gives a second one
            // the chance to show up in the count.
            runMessageLoopFor (2);
            const auto label = name.toString().toStdString() + " with " + what;
            EXPECT_EQ (*completions, 1) << label;
            EXPECT_FALSE (juce::JSON::toString (*result).isEmpty()) << label;
            // Fatal, because a job still running would blur the results of the lists that follow.
            ASSERT_TRUE (waitIdle()) << label << " left the controller busy";
            EXPECT_TRUE (withinRanges (controller->settings())) << label;
            EXPECT_GE (window.getWidth(), 1) << label;
            // A loose bound, meant to catch 1e308 or infinity reaching the window rather than to
            // fix a size.
            EXPECT_LE (window.getWidth(), 4 * windowSizing::maximumSide) << label;
            call ("stopPreview"); // a preview some lists started must not outlive its list
        }
    }
    EXPECT_TRUE (withinRanges (savedSettings()));
    // clearBatch emptied the batch on the way; 10000 missing paths imported nothing after it.
    const auto document = juce::JSON::parse (call ("getAppState").toString());
    // Compared with the controller's own entries instead of a fixed number, so the document and
    // the live state must agree.
    EXPECT_EQ (document["entries"].size(), (int) entries().size());
    EXPECT_EQ ((bool) document["hasBatch"], ! entries().empty());
    EXPECT_NE (document["statusLevel"].toString(), "busy");
    window.clearContentComponent();
}
