/*
 * Runs the level command as a separate process over a generated album and checks the files it
 * exports, the table it prints and the JSON document it returns. A test first saves settings under
 * its temporary home, then makes the album, then runs the tool, because the child process reads
 * both from disk. The JSON entries are looked up by relative path, and exported copies go back
 * through the analyze command, so that levels are judged on the written audio and not on the plan
 * alone. Snapshots of names or hashes taken before a run show what it must leave alone.
 */
#include "LevelFixture.h"

namespace
{
// One round of the export test: the options to pass and what the exported tree must then look
// like. The expectations are spelled out by hand, so a change to the options of a row needs the
// matching change in its other fields.
struct ExportCase
{
    juce::StringArray options;
    // Picks both the analyze mode and the key read back from its result: lufs when true, rmsDbfs
    // when false.
    bool lufs;
    // In the unit that lufs selects. The third row passes no --target, so its -23 has to come from
    // the saved settings, which that test leaves at their defaults.
    double target;
    const char* folderName;
    const char* extension;
    bool suffix;
    int bits; // 0: each file keeps its source's depth
};

// The rows also cover both ways to give a value: "--target", "-16" as two words, where the leading
// dash must not be read as an option, and "--target=-20" as one.
const ExportCase exportCases[] = {
    { { "--lufs", "--target", "-16", "--format", "flac", "--bit-depth", "24", "--suffix" }, true, -16.0,
      "Album_leveled_-16.0LUFS", "flac", true, 24 },
    { { "--rms", "--target=-20", "--format", "aiff", "--bit-depth", "16", "--keep-name" }, false, -20.0,
      "Album_leveled_-20.0RMS", "aiff", false, 16 },
    { { "--lufs", "--format", "wav", "--bit-depth", "source", "--keep-name" }, true, -23.0,
      "Album_leveled_-23.0LUFS", "wav", false, 0 },
};

// The order matters: outputs are collected in this order and measurement i is later matched with
// name i. silent.wav and six.wav are absent because neither gets a copy.
const char* const exportedSources[] = { "a.wav", "Sub/b.flac", "Sub/Deep/c.aiff", "peaky.wav", "short.wav" };
// Must agree with the depths makeAlbum() writes. Looked up only for the row whose bits is 0, and
// at() throws for a source that is missing here.
const std::map<juce::String, int> sourceBits { { "a.wav", 24 }, { "Sub/b.flac", 16 }, { "Sub/Deep/c.aiff", 24 },
                                               { "peaky.wav", 24 }, { "short.wav", 16 } };

// Gives the path expected inside the export folder. "Sub/b.flac" becomes "Sub/b_leveled.flac" in
// the first row and "Sub/b.aiff" in the second.
juce::String outputName (const juce::String& source, const ExportCase& c)
{
    // Cuts at the last dot and drops it, so both endings below bring their own dot. The folder
    // part stays in front, which is how the mirrored tree is checked.
    const auto base = source.upToLastOccurrenceOf (".", false, false);
    return base + (c.suffix ? "_leveled." : ".") + c.extension;
}

/** The entry objects of the state document by relative path (with forward slashes). */
std::map<juce::String, juce::var> entriesByPath (const juce::var& document)
{
    // Stays empty when the output was not JSON or has no entries array, so callers fail on a size
    // check or at() instead of on a null pointer. Two entries with one path would collapse into
    // one and lower the size.
    std::map<juce::String, juce::var> entries;
    if (const auto* list = document["entries"].getArray())
        for (const auto& e : *list)
            entries[e["relativePath"].toString().replaceCharacter ('\\', '/')] = e;
    return entries;
}
} // namespace

TEST_F (LevelFixture, ExportsTheMirroredTreeInTheChosenFormatAtTheTarget)
{
    saveUserSettings();
    makeAlbum();
    const auto userSettingsBytes = userSettingsFile().loadFileAsString();
    // Hashed before the first export, since the export folders are made inside the album. The
    // comparison at the end therefore goes through these paths and ignores what was added.
    const auto sources = contentsOf (album());

    for (const auto& c : exportCases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        auto args = c.options;
        args.addArray ({ "--json", "Album" });
        const auto run = level (args);
        // six.wav is refused for its channel count, yet the exit code stays 0: that refusal is a
        // notice on stderr, not a failure.
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.contains ("Unsupported channel count")) << run.err;
        EXPECT_TRUE (run.err.contains ("six.wav (6 channels)")) << run.err;

        const auto document = documentOf (run);
        const auto entries = entriesByPath (document);
        // Must still be six in the later rounds, when the export folders of earlier rows already
        // lie in the album: they may not be taken in as new sources.
        ASSERT_EQ (entries.size(), 6u); // six.wav was refused
        EXPECT_FALSE (run.out.contains ("waveformPeaks64"));
        // Six entries less silent.wav, which is skipped and counts as neither exported nor failed.
        EXPECT_EQ ((int) document["lastExport"]["exported"], 5);
        EXPECT_EQ ((int) document["lastExport"]["failed"], 0);
        EXPECT_EQ (entries.at ("silent.wav")["status"].toString(), "skipped");

        const auto folder = album().getChildFile (c.folderName);
        juce::StringArray outputs;
        // Makes sure the ceiling branch below runs at least once per row. Without it, a peaky.wav
        // that was no longer pulled back would pass unnoticed.
        bool pulledBackSeen = false;
        for (const auto* source : exportedSources)
        {
            SCOPED_TRACE (source);
            const auto output = folder.getChildFile (outputName (source, c));
            const auto& entry = entries.at (source);
            EXPECT_EQ (entry["status"].toString(), "done");
            EXPECT_EQ (entry["outputPath"].toString(), output.getFullPathName());
            AudioFileInfo info;
            ASSERT_TRUE (readAudioInfo (output, info));
            EXPECT_EQ (info.bitsPerSample, c.bits != 0 ? c.bits : sourceBits.at (source));
            outputs.add (output.getFullPathName());
        }

        // Re-measured by the tool itself: on target, unless the plan had to stay under the ceiling.
        const auto measured = analyze (outputs, c.lufs);
        for (int i = 0; i < measured.size(); ++i)
        {
            const auto& entry = entries.at (exportedSources[i]);
            // The level the plan aims at. A file measured at -30 with a gain of +14 plans -16, on
            // target; if its peaks allow only +8 it plans -22 and counts as pulled back.
            const double planned = (double) entry["measuredLevelDb"] + (double) entry["appliedGainDb"];
            const bool pulledBack = planned < c.target - 0.01;
            pulledBackSeen = pulledBackSeen || pulledBack;
            SCOPED_TRACE (exportedSources[i]);
            // A file held back by its peaks cannot be on target, so its peak is checked against
            // the -1 dB ceiling instead. The others must come within 0.5 dB of the target.
            if (pulledBack)
                EXPECT_LE ((double) measured[i]["peakDb"], -1.0 + 0.01);
            else
                EXPECT_NEAR ((double) measured[i][c.lufs ? "lufs" : "rmsDbfs"], c.target, 0.5);
        }
        EXPECT_TRUE (pulledBackSeen) << "peaky.wav should have been pulled back to the ceiling";

        // The report lists every entry of the batch.
        const auto reportFiles = document["lastExport"]["reportFiles"];
        ASSERT_EQ (reportFiles.size(), 1);
        const auto report = juce::File (reportFiles[0].toString()).loadFileAsString();
        // Six entry rows and three other lines make nine. trimEnd() keeps a final line break from
        // adding to the count.
        EXPECT_EQ (juce::StringArray::fromLines (report.trimEnd()).size(), 3 + 6);
        for (const auto& [path, entry] : entries)
            EXPECT_TRUE (report.contains (entry["filename"].toString())) << path;
    }

    // The sources are untouched, byte for byte, and so is the user's settings file.
    for (const auto& [path, hash] : sources)
        EXPECT_EQ (contentsOf (album())[path], hash) << path;
    EXPECT_EQ (userSettingsFile().loadFileAsString(), userSettingsBytes);
}

// The saved values differ from what the option asks for, so the folder name and file names show
// which source each setting came from.
TEST_F (LevelFixture, SavedSettingsAreTheDefaultsAndAreNeverWrittenBack)
{
    userSettings.targetMode = TargetMode::lufs;
    // Differs from the -18 passed below: a folder ending in -16.0LUFS would mean that the saved
    // target had won over the option.
    userSettings.targetLufs = -16.0f;
    userSettings.namingMode = AppSettings::namingSuffix;
    userSettings.exportFormat = ExportFormat::flac;
    saveUserSettings();
    const auto userSettingsBytes = userSettingsFile().loadFileAsString();
    makeAlbum();

    // The target comes from the option, everything else from the saved settings.
    const auto run = level ({ "--target", "-18", "Album" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto folder = album().getChildFile ("Album_leveled_-18.0LUFS");
    EXPECT_TRUE (folder.getChildFile ("Sub/Deep/c_leveled.flac").existsAsFile());
    EXPECT_EQ (userSettingsFile().loadFileAsString(), userSettingsBytes);

    // The table: a heading, one row per entry, then the status line, the export folder and the report.
    const auto lines = juce::StringArray::fromLines (run.out.trimEnd());
    // One heading, six entries, and the status, folder and report lines: 1 + 6 + 3 = 10.
    ASSERT_GE (lines.size(), 10) << run.out;
    EXPECT_TRUE (lines[0].startsWith ("File")) << lines[0];
    for (const auto* name : { "Album/a.wav", "Album/Sub/b.flac", "Album/Sub/Deep/c.aiff", "Album/peaky.wav",
                              "Album/short.wav", "Album/silent.wav" })
        EXPECT_TRUE (run.out.contains (name)) << name;
    EXPECT_TRUE (run.out.contains ("Silent track"));
    EXPECT_TRUE (run.out.contains ("On target"));
    // fromUTF8 is needed because a juce::String built from a plain char literal expects ASCII.
    EXPECT_TRUE (run.out.contains (juce::String::fromUTF8 ("≈"))) << "short.wav is measured ungated";
    EXPECT_TRUE (run.out.contains ("Exported 5 files, re-measured 5"));
    EXPECT_TRUE (run.out.contains ("Export folder: " + folder.getFullPathName()));
    EXPECT_TRUE (run.out.contains ("Report: " + album().getFullPathName()));
}

TEST_F (LevelFixture, KeepTagsOptionsOverrideTheSavedSettingAndEntriesCarryTheLoudnessCourse)
{
    // In this mode measuredLevelDb is a loudness in LUFS, which the momentary and short-term
    // maxima below can be compared with.
    userSettings.targetMode = TargetMode::lufs;
    // Saved as off, so the row without options must report off and --keep-tags has to turn it on
    // for its own run.
    userSettings.keepTags = false;
    saveUserSettings();
    makeAlbum();
    const struct { juce::StringArray options; bool keepTags; } cases[] = {
        { {}, false }, { { "--keep-tags" }, true }, { { "--no-tags" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        auto args = c.options;
        // A dry run still gives the full document but adds no export folder, so the three rounds
        // see the same album.
        args.addArray ({ "--dry-run", "--json", "Album" });
        const auto run = level (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto document = documentOf (run);
        EXPECT_EQ ((bool) document["settings"]["keepTags"], c.keepTags);
        // a.wav is a steady 3 s tone: one short-term window, at the tone's loudness.
        const auto a = entriesByPath (document).at ("a.wav");
        EXPECT_NEAR ((double) a["maxShortTermLufs"], (double) a["measuredLevelDb"], 0.1);
        EXPECT_NEAR ((double) a["maxMomentaryLufs"], (double) a["measuredLevelDb"], 0.1);
        EXPECT_NEAR ((double) a["loudnessRangeLu"], 0.0, 0.05);
    }
}

TEST_F (LevelFixture, OutputOptionPutsTheTreeThereAndADryRunWritesNothing)
{
    saveUserSettings();
    makeAlbum();
    const auto elsewhere = temp.file ("Out/Levelled");

    // Covers the whole temporary folder, home included, and lists folders as well as files, so
    // even an empty output folder would show up.
    const auto before = namesUnder (temp.path());
    const auto dry = level ({ "--dry-run", "--output", "Out/Levelled", "Album" });
    EXPECT_EQ (dry.exitCode, 0) << dry.err;
    EXPECT_EQ (namesUnder (temp.path()), before);
    // Five files have a level to check; peaky.wav is held under the ceiling and misses the target,
    // which leaves four.
    EXPECT_TRUE (dry.out.contains ("Checked 5, on target 4")) << dry.out;
    EXPECT_TRUE (dry.out.contains ("Would export to: " + elsewhere.getChildFile ("Album_leveled_-18.0RMS").getFullPathName()))
        << dry.out;

    // Its document keeps the entries as planned: nothing was written, so nothing is done.
    const auto document = documentOf (level ({ "--dry-run", "--json", "--output", "Out/Levelled", "Album" }));
    ASSERT_NE (document["entries"].getArray(), nullptr);
    juce::StringArray statuses;
    for (const auto& entry : *document["entries"].getArray())
        statuses.add (entry["status"].toString());
    EXPECT_FALSE (statuses.contains ("done")) << statuses.joinIntoString (" ");
    EXPECT_TRUE (statuses.contains ("analyzed")) << statuses.joinIntoString (" ");
    EXPECT_TRUE (statuses.contains ("warning")) << "peaky.wav was pulled back: " << statuses.joinIntoString (" ");
    EXPECT_EQ (namesUnder (temp.path()), before);

    // The same command without --dry-run: it shows that these arguments do write, so the unchanged
    // listings above mean something.
    const auto run = level ({ "--output", "Out/Levelled", "Album" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (elsewhere.getChildFile ("Album_leveled_-18.0RMS/Sub/b.wav").existsAsFile());
    // --output moves the export folder as a whole, with its usual name, and nothing may be left at
    // the default place in the album.
    EXPECT_FALSE (album().getChildFile ("Album_leveled_-18.0RMS").exists());
}

TEST_F (LevelFixture, ProgressIsDrawnOnStderrOnlyWhenItIsATerminal)
{
    saveUserSettings();
    makeAlbum();
    for (const bool terminal : { true, false })
    {
        SCOPED_TRACE (terminal ? "terminal" : "file");
        // Clears the first round's export so that both rounds start from the same album. In the
        // first round there is nothing to delete.
        album().getChildFile ("Album_leveled_-18.0RMS").deleteRecursively();
        environment.stderrOnTerminal = terminal;
        const auto run = level ({ "Album" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        // Redrawn in place: carriage return and erase-line before each state, job and counts shown.
        EXPECT_EQ (run.err.contains ("\r\x1b[K"), terminal) << run.err;
        EXPECT_EQ (run.err.contains ("Export  5/5  Exporting"), terminal) << run.err;
        EXPECT_TRUE (run.out.contains ("Exported 5 files"));
    }
}

TEST_F (LevelFixture, TheLimiterReachesTheTargetUnderTheCeiling)
{
    saveUserSettings();
    makeAlbum();
    const auto run = level ({ "--lufs", "--target", "-16", "--ceiling", "-1", "--true-peak", "--limit", "--json", "Album" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto document = documentOf (run);
    EXPECT_TRUE ((bool) document["settings"]["limitPeaks"]);
    const auto entries = entriesByPath (document);
    const auto& peaky = entries.at ("peaky.wav");
    // The clicks have a peak of 0.9, about -0.9 dBFS, already over the -1 ceiling before any gain.
    // The quiet tone under them needs a large boost, which the limiter has to take back at the
    // clicks.
    EXPECT_GT ((double) peaky["exported"]["limiterReductionDb"], 1.0) << "its clicks go over the ceiling at the target";
    EXPECT_TRUE (peaky["statusMessage"].toString().contains ("Limited by")) << peaky["statusMessage"].toString();

    // Every copy, re-measured by the tool: at the target and under the ceiling at once.
    const auto folder = album().getChildFile ("Album_leveled_-16.0LUFS");
    juce::StringArray outputs;
    for (const auto* name : { "a.wav", "peaky.wav", "Sub/b.wav", "Sub/Deep/c.wav" })
        outputs.add (folder.getChildFile (name).getFullPathName());
    const auto measured = analyze (outputs, true);
    for (int i = 0; i < measured.size(); ++i)
    {
        SCOPED_TRACE (outputs[i]);
        EXPECT_NEAR ((double) measured[i]["lufs"], -16.0, 0.5);
        EXPECT_LE ((double) measured[i]["peakDb"], -1.0 + 0.05);
    }

    // The table names the limiter's work in its own column.
    const auto table = level ({ "--lufs", "--target", "-16", "--limit", "--dry-run", "--language", "en", "Album" });
    EXPECT_TRUE (table.out.contains ("Limited")) << table.out;
    // The counterpart to the run above: with the limiter off the word must be gone, so it is not a
    // fixed part of the table.
    const auto plain = level ({ "--lufs", "--target", "-16", "--no-limit", "--dry-run", "--language", "en", "Album" });
    EXPECT_FALSE (plain.out.contains ("Limited")) << plain.out;
}
