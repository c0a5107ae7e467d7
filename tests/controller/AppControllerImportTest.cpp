// The import command: duplicates, the first import's root, the multichannel notice and the test log.

#include "AppControllerFixture.h"
#include "texts/UiLanguage.h"

#include "controller/ImportedEntries.h"
#include "controller/MultichannelAlert.h"
#include "controller/TestMode.h"

namespace
{
using Events = std::vector<std::string>;

class AppControllerImportTest : public AppControllerFixture
{
protected:
    juce::File sixChannels (const juce::String& name)
    {
        const auto f = music().getChildFile (name);
        EXPECT_TRUE (writeAudioFile (f, sine (6, rate, 0.2, 440.0, 0.2), rate, 16));
        return f;
    }

    std::vector<juce::String> relativePaths() const
    {
        std::vector<juce::String> paths;
        for (const auto& e : entries())
            paths.push_back (e.relativePath);
        return paths;
    }
};

/** Sets an environment variable for the scope of a test. */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* name, const char* value) : name (name) { setenv (name, value, 1); }
    ~ScopedEnvironment() { unsetenv (name); }
    const char* name;
};
} // namespace

TEST_F (AppControllerImportTest, DuplicatesFollowThePlatformsPathRule)
{
    const auto lower = tone ("x.wav").getFullPathName();
    const auto upper = tone ("X.WAV", 0.2).getFullPathName(); // another file on a case-sensitive system
    const auto missingCase = music().getChildFile ("x.WAV").getFullPathName();
    struct Case
    {
        const char* name;
        std::vector<juce::StringArray> imports;
        std::vector<juce::String> expected;
    };
    const Case cases[] = {
        { "the same file twice in one import", { { lower, lower } }, { "x.wav" } },
        { "the same file in a second import", { { lower }, { lower } }, { "x.wav" } },
        { "two files whose names differ in case", { { lower, upper } }, { "x.wav", "X.WAV" } },
        { "a case form that names no file", { { lower, missingCase } }, { "x.wav" } },
        { "the folder after one of its files", { { upper }, { music().getFullPathName() } }, { "X.WAV", "x.wav" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        controller.reset();
        settingsFolder().deleteRecursively();
        makeController();
        for (const auto& paths : c.imports)
            importAndWait (paths);
        EXPECT_EQ (relativePaths(), c.expected);
    }
}

TEST_F (AppControllerImportTest, ANonEmptyBatchKeepsItsRootAndOutputDirectory)
{
    const auto first = tone ("First/a.wav");
    tone ("Second/b.wav");
    makeController();

    importAndWait ({ first.getFullPathName(), music().getChildFile ("Second").getFullPathName() });
    const auto root = first.getParentDirectory().getFullPathName(); // a file's parent when a file comes first
    EXPECT_EQ (controller->batchRoot(), root);
    EXPECT_EQ (controller->settings().outputDirectory, root);
    EXPECT_EQ (savedSettings().outputDirectory, root);

    importAndWait ({ tone ("Third/c.wav").getParentDirectory().getFullPathName() });
    EXPECT_EQ (entries().size(), 3u);
    EXPECT_EQ (controller->batchRoot(), root);
    EXPECT_EQ (controller->settings().outputDirectory, root);
    EXPECT_EQ (savedSettings().outputDirectory, root);

    // After a clear, the next import sets both again.
    controller->clearBatch();
    importAndWait ({ music().getChildFile ("Second").getFullPathName() });
    EXPECT_EQ (controller->batchRoot(), music().getChildFile ("Second").getFullPathName());
    EXPECT_EQ (savedSettings().outputDirectory, music().getChildFile ("Second").getFullPathName());
}

TEST_F (AppControllerImportTest, AnImportThatFindsNothingEndsIdle)
{
    makeController();
    const auto notAudio = music().getChildFile ("notes.txt");
    ASSERT_TRUE (music().createDirectory());
    ASSERT_TRUE (notAudio.replaceWithText ("text"));
    events.clear();
    controller->importPaths ({ notAudio.getFullPathName(), music().getChildFile ("missing.wav").getFullPathName() });
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (events.ordered(), (Events { "busy:1", "state", "busy:0", "state" }));
    EXPECT_FALSE (controller->hasBatch());
    EXPECT_EQ (controller->statusText(), "Drop audio to start");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);
    EXPECT_TRUE (controller->batchRoot().isEmpty());
    EXPECT_TRUE (warnings.empty());
}

TEST_F (AppControllerImportTest, AnImportWhileBusyChangesNothing)
{
    makeController();
    const auto a = tone ("a.wav", 0.25, 6.0);
    controller->importPaths ({ a.getFullPathName() });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return controller->jobKind() == JobKind::analyze; }, 20000));
    events.clear();
    controller->importPaths ({ tone ("b.wav").getFullPathName() });
    EXPECT_TRUE (events.events.empty());
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (relativePaths(), (std::vector<juce::String> { "a.wav" }));
}

TEST_F (AppControllerImportTest, MultichannelFilesAreRefusedWithANotice)
{
    for (const int count : { 1, 10 })
    {
        SCOPED_TRACE (count);
        controller.reset();
        warnings.clear();
        makeController();
        juce::StringArray paths;
        for (int i = 0; i < count; ++i)
            paths.add (sixChannels ("surround" + juce::String (i) + ".wav").getFullPathName());
        events.clear();
        controller->importPaths (paths);
        ASSERT_TRUE (waitIdle());

        EXPECT_FALSE (controller->hasBatch());
        const auto summary = "Skipped " + juce::String (count) + " multichannel files (only mono and stereo are supported).";
        EXPECT_EQ (controller->statusText(), summary);
        EXPECT_EQ (controller->statusLevel(), StatusLevel::warning);
        EXPECT_EQ (events.ordered(), (Events { "busy:1", "state", "state", "busy:0", "state" }));

        ASSERT_EQ (warnings.size(), 1u);
        EXPECT_EQ (warnings[0].first, "Unsupported channel count");
        const auto lines = juce::StringArray::fromLines (warnings[0].second);
        ASSERT_GE (lines.size(), 3);
        EXPECT_EQ (lines[0], summary);
        EXPECT_EQ (lines[1], "");
        EXPECT_EQ (lines[2], "Export as mono or stereo from your DAW, then import again.");
        const int listed = std::min (count, 8);
        ASSERT_EQ (lines.size(), 3 + listed + (count > 8 ? 1 : 0));
        for (int i = 0; i < listed; ++i)
            EXPECT_EQ (lines[3 + i], "surround" + juce::String (i) + ".wav (6 channels)");
        EXPECT_EQ (warnings[0].second.endsWith ("\n..."), count > 8);
    }
}

TEST_F (AppControllerImportTest, MultichannelFilesBesideUsableOnesStillLeaveTheUsableOnesAnalysed)
{
    makeController();
    controller->importPaths ({ sixChannels ("surround.wav").getFullPathName(), tone ("a.wav").getFullPathName() });
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::analyzed }));
    EXPECT_EQ (warnings.size(), 1u);
    EXPECT_EQ (controller->statusText(), "1 files, analyzed 1, warnings 0, checked 0");
}

TEST_F (AppControllerImportTest, InTestModeTheNoticeGoesToTheTestLog)
{
    const ScopedEnvironment testMode ("SONALTO_TEST_MODE", "yes");
    makeController();
    const auto log = testLogFile();
    const auto before = log.existsAsFile() ? log.loadFileAsString() : juce::String();
    importAndWait ({ sixChannels ("surround.wav").getFullPathName() });
    EXPECT_TRUE (warnings.empty());
    const auto added = log.loadFileAsString().substring (before.length());
    EXPECT_TRUE (added.contains (" alert:multichannel_skipped\r\n")) << added;
}

TEST (ImportedEntries, TheFirstOccurrenceWins)
{
    auto entry = [] (const char* path, const char* label) {
        FileEntry e;
        e.file = juce::File (path);
        e.relativePath = label;
        return e;
    };
    const std::vector<FileEntry> batch { entry ("/m/a.wav", "batch a") };
    const auto kept = keepNewEntries (batch, { entry ("/m/a.wav", "again"), entry ("/m/b.wav", "first b"),
                                               entry ("/m/B.wav", "capital B"), entry ("/m/b.wav", "second b") });
    std::vector<juce::String> labels;
    for (const auto& e : kept)
        labels.push_back (e.relativePath);
    EXPECT_EQ (labels, (std::vector<juce::String> { "first b", "capital B" }));
}

TEST (MultichannelAlert, ListsAtMostEightFiles)
{
    const struct English
    {
        English() { setCurrentUiLanguage (AppSettings::languageEnglish); }
        ~English() { setCurrentUiLanguage (AppSettings::languageChinese); }
    } english;
    MultichannelFiles files;
    for (int i = 1; i <= 9; ++i)
        files.push_back ({ "/music/take" + juce::String (i) + ".wav", 2 + i });
    const auto nine = multichannelAlertMessage (files);
    EXPECT_TRUE (nine.startsWith ("Skipped 9 multichannel files (only mono and stereo are supported).\n\n"
                                  "Export as mono or stereo from your DAW, then import again.\ntake1.wav (3 channels)"));
    EXPECT_TRUE (nine.endsWith ("\ntake8.wav (10 channels)\n..."));
    files.resize (8);
    EXPECT_TRUE (multichannelAlertMessage (files).endsWith ("\ntake8.wav (10 channels)"));

    setCurrentUiLanguage (AppSettings::languageChinese);
    files.resize (1);
    EXPECT_EQ (multichannelAlertMessage (files), juce::String::fromUTF8 ("已跳过 1 个多声道文件（仅支持单声道与立体声）。\n\n"
                                                                         "请在 DAW 中把导出设置为单声道或立体声后再导入。\n"
                                                                         "take1.wav （3 声道）"));
    EXPECT_EQ (multichannelAlertTitle(), juce::String::fromUTF8 ("不支持的声道数"));
}

TEST (TestMode, OnlyOneTrueOrYesSwitchItOn)
{
    const std::pair<const char*, bool> cases[] = { { "1", true },    { "true", true },  { "TRUE", true }, { "Yes", true },
                                                   { "yes", true },  { "", false },     { "0", false },   { "no", false },
                                                   { " 1", false },  { "true ", false }, { "on", false },  { "2", false } };
    for (const auto& [value, on] : cases)
        EXPECT_EQ (isTestModeValue (value), on) << '"' << value << '"';

    const ScopedEnvironment set ("SONALTO_TEST_MODE", "True");
    EXPECT_TRUE (isTestMode());
    setenv ("SONALTO_TEST_MODE", "off", 1);
    EXPECT_FALSE (isTestMode());
}

TEST (TestMode, LogLinesCarryTheTimeAndWindowsLineEnds)
{
    const auto log = testLogFile();
    const auto before = log.existsAsFile() ? log.getSize() : 0;
    const auto marker = "controller-test " + juce::String (juce::Random::getSystemRandom().nextInt64());
    const auto start = juce::Time::currentTimeMillis();
    ASSERT_TRUE (appendTestLog (marker + "\nsecond line"));
    const auto end = juce::Time::currentTimeMillis();

    juce::FileInputStream in (log);
    ASSERT_TRUE (in.openedOk());
    in.setPosition (before);
    const auto added = in.readEntireStreamAsString();
    const auto at = added.indexOf (" " + marker + "\r\nsecond line\r\n");
    ASSERT_GE (at, 0) << added;
    const auto lineStart = added.substring (0, at).lastIndexOfChar ('\n') + 1;
    const auto time = added.substring (lineStart, at);
    EXPECT_TRUE (time.containsOnly ("0123456789")) << time;
    EXPECT_GE (time.getLargeIntValue(), start);
    EXPECT_LE (time.getLargeIntValue(), end);
}
