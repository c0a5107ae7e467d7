/*
 * Checks how the level command ends: 0 for success, 1 for bad input, a failed export or an
 * unwritable report, 2 for a usage error, and 130 or 143 after a signal. Beside the exit code, the
 * tests look at the reason given and at what is left on disk. Most run the tool to its end through
 * level(). The two that stop it midway use CliProcess instead: they poll the export folder for a
 * sign that writing has begun, send the signal, then wait for the exit before they look at the
 * files.
 */
#include "LevelFixture.h"

#include "support/UnprivilegedRun.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <unistd.h>

// No a.wav is ever made here, yet the exit code must be 2 and not the 1 of a missing file: the
// options are checked before the paths are looked at.
TEST_F (LevelFixture, UsageErrorsExitTwoWithAOneLineReason)
{
    // Several values lie just past a limit, such as 49 for a maximum of 48 or -61 for a minimum of
    // -60. The range messages quote the value as it was typed, so '1e9' and '+3' keep their form.
    const struct
    {
        juce::StringArray args;
        // Looked for as a part of the line, so a row may stop short of the whole message.
        const char* reason;
    } cases[] = {
        { {}, "no paths given" },
        { { "--target" }, "--target needs a value in dB" },
        { { "--target", "loud", "a.wav" }, "--target needs a number, not 'loud'" },
        { { "--max-up", "nan", "a.wav" }, "--max-up needs a number" },
        { { "--format", "mp3", "a.wav" }, "--format needs one of wav|flac|aiff, not 'mp3'" },
        { { "--bit-depth", "8", "a.wav" }, "--bit-depth needs one of source|16|24|32" },
        { { "--verify=maybe", "a.wav" }, "--verify needs one of off|verify|csv" },
        { { "--language", "fr", "a.wav" }, "--language needs one of en|zh" },
        { { "--dry-run=yes", "a.wav" }, "--dry-run takes no value" },
        { { "--bogus", "a.wav" }, "unknown option '--bogus'" },
        // Out of range: refused with the range, never taken and then acted on as something else.
        { { "--threshold", "50", "a.wav" }, "--threshold needs a value at most 0, not '50'" },
        { { "--max-down", "-5", "a.wav" }, "--max-down needs a value within 0..48, not '-5'" },
        { { "--max-down=1e9", "a.wav" }, "--max-down needs a value within 0..48, not '1e9'" },
        { { "--max-up", "49", "a.wav" }, "--max-up needs a value within 0..48, not '49'" },
        { { "--target", "-61", "a.wav" }, "--target needs a value within -60..0, not '-61'" },
        { { "--target", "+3", "a.wav" }, "--target needs a value within -60..0, not '+3'" },
        { { "--ceiling", "-12.5", "a.wav" }, "--ceiling needs a value within -12..0, not '-12.5'" },
        { { "--ceiling", "0.1", "a.wav" }, "--ceiling needs a value within -12..0, not '0.1'" },
    };
    for (const auto& c : cases)
    {
        const auto run = level (c.args);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_EQ (juce::StringArray::fromLines (run.err.trimEnd()).size(), 1) << run.err;
        EXPECT_TRUE (run.err.contains (c.reason)) << run.err;
        // The reason belongs on stderr alone, so a script that reads stdout gets nothing it could
        // take for a result.
        EXPECT_TRUE (run.out.isEmpty());
    }
    // Help that was asked for is a success and goes to stdout, unlike the usage errors above.
    const auto help = level ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.out.contains ("--bit-depth source|16|24|32"));
}

TEST_F (LevelFixture, BadInputExitsOneWithAClearReason)
{
    saveUserSettings();
    const auto tone = [this] (const char* name) {
        EXPECT_TRUE (writeAudioFile (temp.file (name), sine (2, 44100, 1.0, 1000.0, 0.1), 44100, 16));
    };
    // The rows share one temporary folder that is not emptied between them, so each uses names of
    // its own. In the output folder row "blocker" is a plain file, which is why "blocker/out"
    // cannot be created.
    const struct
    {
        const char* name;
        // Called in the row's own turn, just before its run, not while the table is built.
        std::function<void()> setUp;
        juce::StringArray args;
        const char* reason;
        const char* levelled; // a file that must still come out, or nullptr
    } cases[] = {
        { "missing path", [] {}, { "nothing/here.wav" }, "nothing/here.wav: no such file or folder", nullptr },
        { "missing file URL", [] {}, { "file:///nothing/here.wav" }, "no such file or folder", nullptr },
        { "folder without audio", [this] { temp.file ("Empty/notes.txt").create(); }, { "Empty" },
          "Empty: no mono or stereo audio files Sonalto can read", nullptr },
        { "not audio", [this] { temp.file ("junk.wav").replaceWithText ("not audio"); }, { "junk.wav" },
          "junk.wav: cannot be read as audio", nullptr },
        { "unsupported kind", [this] { temp.file ("notes.txt").replaceWithText ("text"); }, { "notes.txt" },
          "notes.txt: not an audio file Sonalto reads", nullptr },
        { "only silence", [this] { writeAudioFile (temp.file ("quiet/silent.wav"), silence (2, 44100), 44100, 16); },
          { "quiet" }, "nothing could be levelled", nullptr },
        { "output folder cannot be created", [this, tone] { tone ("x/x.wav"); temp.file ("blocker").create(); },
          { "--output", "blocker/out", "x" }, "cannot create output folder", nullptr },
        { "one path of two missing", [this, tone] { tone ("y/y.wav"); }, { "y", "y/gone.wav" },
          "y/gone.wav: no such file or folder", "y/y_leveled_-18.0RMS/y.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setUp();
        const auto run = level (c.args);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.err.contains (c.reason)) << run.err;
        // Set only in the last row: a missing path makes the exit code 1 but must not keep the
        // other path from being exported.
        if (c.levelled != nullptr)
            EXPECT_TRUE (temp.file (c.levelled).existsAsFile()) << run.out << run.err;
    }
}

TEST_F (LevelFixture, AFileThatFailsExitsOneAndTheOthersAreExported)
{
    saveUserSettings();
    makeAlbum();
    // A file where the export wants the Sub folder: the files in it cannot be written.
    album().getChildFile ("Album_leveled_-18.0RMS/Sub").create();

    const auto run = level ({ "--json", "Album" });
    EXPECT_EQ (run.exitCode, 1) << run.err;
    const auto document = documentOf (run);
    // Sub/b.flac and Sub/Deep/c.aiff, both of which need the blocked Sub folder.
    EXPECT_EQ ((int) document["lastExport"]["failed"], 2);
    // a.wav, peaky.wav and short.wav go to the top of the export folder. silent.wav is skipped and
    // appears in neither count.
    EXPECT_EQ ((int) document["lastExport"]["exported"], 3);
    EXPECT_EQ (document["statusText"].toString(), "Export failed for 2 files");
    EXPECT_TRUE (album().getChildFile ("Album_leveled_-18.0RMS/a.wav").existsAsFile());
    // With --json the document takes stdout, but a failure must still be told on stderr.
    EXPECT_TRUE (run.err.isNotEmpty());
}

// Zeros in RMS mode with the threshold at the floor: a silent track beside the levelled tone, no
// failure, exit 0.
TEST_F (LevelFixture, ZerosAtTheLowestThresholdAreSilentNotAFailure)
{
    saveUserSettings();
    ASSERT_TRUE (writeAudioFile (temp.file ("Z/tone.wav"), sine (2, 44100, 1.0, 1000.0, 0.1), 44100, 16));
    ASSERT_TRUE (writeAudioFile (temp.file ("Z/zeros.wav"), silence (2, 44100), 44100, 16));
    for (const auto* threshold : { "-100", "-120" })
    {
        SCOPED_TRACE (threshold);
        const auto run = level ({ "--json", "--rms", "--threshold", threshold, "Z" });
        EXPECT_EQ (run.exitCode, 0) << run.err;
        const auto document = documentOf (run);
        EXPECT_EQ ((int) document["lastExport"]["failed"], 0);
        EXPECT_EQ ((int) document["lastExport"]["exported"], 1);
        EXPECT_FALSE (document["statusText"].toString().contains ("failed")) << document["statusText"].toString();
        const auto* rows = document["entries"].getArray();
        // Two rows in the second round as well, when the first round's export folder already lies
        // in Z. The null check comes first because the loop below dereferences the pointer.
        ASSERT_TRUE (rows != nullptr && rows->size() == 2);
        // Counts the matches, since the checks inside the loop would be passed over without a word
        // if no row were named zeros.wav.
        int silent = 0;
        for (const auto& row : *rows)
            if (row["filename"].toString() == "zeros.wav")
            {
                ++silent;
                EXPECT_TRUE ((bool) row["isSilentTrack"]);
                EXPECT_EQ (row["status"].toString(), "skipped");
                EXPECT_EQ (row["statusMessage"].toString(), "Silent track");
            }
        EXPECT_EQ (silent, 1);
    }
}


TEST_F (LevelFixture, AReportThatCannotBeWrittenExitsOne)
{
    // Permission bits do not hold root back: run as root, the report would be written into the
    // read-only folder and the test would prove nothing.
    RUN_WHERE_PERMISSIONS_HOLD();
    saveUserSettings();
    ASSERT_TRUE (writeAudioFile (temp.file ("R/r.wav"), sine (2, 44100, 1.0, 1000.0, 0.1), 44100, 16));
    // The levelled file can go into its export folder, made beforehand; the report, written into
    // the output folder itself, cannot.
    const auto output = temp.file ("Out");
    // Has to exist before the chmod, because after it nothing new can be made directly in Out.
    ASSERT_TRUE (output.getChildFile ("R_leveled_-18.0RMS").createDirectory().wasOk());
    // Read and search without write: no entry can be added to Out itself, while the folder inside
    // keeps its own permissions and still takes the audio file.
    ASSERT_EQ (::chmod (output.getFullPathName().toRawUTF8(), 0555), 0);

    const auto run = level ({ "--json", "--output", "Out", "R" });
    EXPECT_EQ (run.exitCode, 1) << run.err;
    const auto document = documentOf (run);
    EXPECT_EQ ((int) document["lastExport"]["exported"], 1);
    EXPECT_TRUE (document["lastExport"]["reportError"].toString().startsWith ("Cannot create output file: ")) << run.out;
    // The report error becomes the final status, even though the one audio file was exported.
    EXPECT_EQ (document["statusText"], document["lastExport"]["reportError"]);
    EXPECT_TRUE (output.getChildFile ("R_leveled_-18.0RMS/r.wav").existsAsFile());
    ::chmod (output.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (LevelFixture, AnInterruptMidExportCancelsAndLeavesNoPartialFile)
{
    saveUserSettings();
    // Long enough that the export is still writing when the signal comes.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("Disc/long" + juce::String (i) + ".wav"),
                                     sine (2, 44100, 60.0, 220.0 * (i + 1), 0.05), 44100, 24));
    // Taken before any export, so it holds the eight sources only. Both the file count and the
    // hashes below are compared with it.
    const auto sources = contentsOf (album());
    const auto levelled = album().getChildFile ("Album_leveled_-20.0RMS");

    // The exit codes follow the shell's habit of 128 plus the signal number: 128 + 2 for SIGINT,
    // 128 + 15 for SIGTERM.
    const struct
    {
        int signalNumber;
        int exitCode;
    } cases[] = { { SIGINT, 130 }, { SIGTERM, 143 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.signalNumber);
        // The loop below takes the existence of this folder as the sign that the export has begun.
        // Left over from the first round, it would let the second signal go out before any
        // writing.
        levelled.deleteRecursively();
        CliProcess process ({ "level", "--target", "-20", "--format", "flac", "Album" }, environment);
        ASSERT_TRUE (process.started());
        // The writers make the export folder as they start.
        while (! levelled.exists() && ! process.hasExited())
            juce::Thread::sleep (1);
        process.sendSignal (c.signalNumber);
        const auto run = process.wait();
        // Also catches a run that finished before the signal came: the waiting loop ends on an
        // exit too, and the code would then be 0.
        ASSERT_EQ (run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE (run.err.contains ("cancelled")) << run.err;

        // Whatever is there is complete: every file as long as its source, no staged leftovers,
        // no report.
        for (const auto& name : namesUnder (levelled))
        {
            const auto file = levelled.getChildFile (name);
            if (file.isDirectory())
                continue;
            // Staged files have names such as .sonalto-*.tmp, so a leading dot gives away one that
            // was not removed.
            EXPECT_FALSE (file.getFileName().startsWith (".")) << name;
            AudioFileInfo info;
            ASSERT_TRUE (readAudioInfo (file, info)) << name;
            // 44100 x 60 = 2646000 frames. A copy cut off by the signal would be shorter, even if
            // its header could still be read.
            EXPECT_EQ (info.frames, (juce::int64) 44100 * 60) << name;
        }
        // The export folder lies in the album, so its files count on both sides. With three
        // finished copies the album must hold 8 + 3 = 11 files; a report beside them would make it
        // 12. If no copy was finished, the count is just the eight sources.
        EXPECT_EQ (contentsOf (album()).size(), sources.size() + (size_t) juce::jmax (0, (int) contentsOf (levelled).size()));
    }
    // Finished copies are in this listing too and have no earlier hash, so paths that were not in
    // the first snapshot are passed over.
    for (const auto& [path, hash] : contentsOf (album()))
        if (sources.count (path) != 0)
            EXPECT_EQ (sources.at (path), hash) << path;
}

TEST_F (LevelFixture, TheNextExportRemovesTheTemporaryFilesOfAKilledOne)
{
    saveUserSettings();
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("long" + juce::String (i) + ".wav"),
                                     sine (2, 44100, 60.0, 220.0 * (i + 1), 0.05), 44100, 24));
    const auto levelled = album().getChildFile ("Album_leveled_-20.0RMS");
    // Counts the staged files at the top of the export folder. It need not search deeper, because
    // the sources lie directly in the album.
    const auto temporaries = [&levelled] {
        return levelled.findChildFiles (juce::File::findFiles, false, ".sonalto-*.tmp").size();
    };

    {
        CliProcess process ({ "level", "--target", "-20", "--format", "flac", "Album" }, environment);
        ASSERT_TRUE (process.started());
        // Waits for a staged file and not just for the folder: a kill before one exists would
        // leave nothing for the next run to clean up.
        while (temporaries() == 0 && ! process.hasExited())
            juce::Thread::sleep (1);
        process.sendSignal (SIGKILL); // no handler runs: the staged files stay
        // Returns once the killed process is gone, so no writer can add or rename files while they
        // are counted. The result is not needed, as a killed run has no exit code of its own.
        process.wait();
    }
    // The precondition for the rest: with no leftovers, the zero expected after the next run would
    // say nothing.
    ASSERT_GT (temporaries(), 0) << "killed while writing";

    // Uses the same target, format and album, so it exports into the same folder, where the
    // leftovers lie.
    const auto run = level ({ "--target", "-20", "--format", "flac", "Album" });
    ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ (temporaries(), 0);
    EXPECT_EQ (levelled.findChildFiles (juce::File::findFiles, false, "*.flac").size(), 8);
}

TEST_F (LevelFixture, FilesPassedOverAreNamedWithTheirReasonAndAPipeNeverBlocks)
{
    saveUserSettings();
    ASSERT_TRUE (writeAudioFile (album().getChildFile ("good.wav"), sine (2, 44100, 1.0, 440.0, 0.1), 44100, 16));
    ASSERT_TRUE (writeAudioFile (album().getChildFile ("six.wav"), sine (6, 44100, 0.5, 440.0, 0.1), 44100, 16));
    album().getChildFile ("broken.wav").replaceWithText ("not audio");
    // Opening a pipe to read blocks until something opens it to write, and nothing here does. The
    // tool therefore has to look at the kind of file before it opens it, or the run would hang
    // until the timeout.
    ASSERT_EQ (::mkfifo (album().getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    // The folder is passed over for its name alone: the good.wav in it is valid audio and would
    // otherwise be levelled again.
    ASSERT_TRUE (writeAudioFile (album().getChildFile ("Old_leveled_-20.0RMS/good.wav"), sine (2, 44100, 1.0, 440.0, 0.1),
                                 44100, 16));

    // --output keeps the export out of the album, so the JSON run below meets the same tree as
    // this one.
    const auto table = level ({ "--target", "-20", "--verify", "off", "--output", "Out", "Album" });
    // The two are broken.wav and the pipe. The six-channel file and the old export folder are
    // named as well, but such a refusal alone does not make a run fail.
    EXPECT_EQ (table.exitCode, 1) << "two files could not be read\n" << table.out << table.err;
    for (auto expected : { "Album/broken.wav", "Unsupported or unreadable format", "Album/pipe.wav",
                           "Not a regular file (a pipe, socket or device)", "Album/six.wav", "Unsupported channel count: 6",
                           "Album/Old_leveled_-20.0RMS", "Folder named like an export folder" })
        EXPECT_TRUE (table.out.contains (expected)) << expected << "\n" << table.out;

    const auto document = documentOf (level ({ "--target", "-20", "--verify", "off", "--output", "Out", "--json", "Album" }));
    const auto* passedOver = document["passedOver"].getArray();
    ASSERT_NE (passedOver, nullptr);
    // broken.wav, pipe.wav, six.wav and the old export folder, which counts once as a folder and
    // not by its contents.
    EXPECT_EQ (passedOver->size(), 4);
    EXPECT_EQ ((*passedOver)[0]["path"].toString(), album().getChildFile ("broken.wav").getFullPathName());
    EXPECT_EQ ((*passedOver)[0]["reason"].toString(), "Unsupported or unreadable format");

    // Given by name, the pipe is refused at once too.
    const auto pipe = level ({ "--target", "-20", "Album/pipe.wav" });
    EXPECT_EQ (pipe.exitCode, 1);
    EXPECT_TRUE (pipe.err.contains ("not a regular file")) << pipe.err;
}

TEST_F (LevelFixture, ARunThatWritesNothingLeavesNoEmptyFolderBehind)
{
    saveUserSettings();
    // Silent only: nothing to level, so the output folder asked for is not left behind empty.
    ASSERT_TRUE (writeAudioFile (temp.file ("Quiet/silent.wav"), silence (2, 44100), 44100, 16));
    // Neither New nor Deeper exists yet, so checking for New afterwards covers both levels.
    const auto silent = level ({ "--output", "New/Deeper", "Quiet" });
    EXPECT_EQ (silent.exitCode, 1) << silent.out << silent.err;
    EXPECT_FALSE (temp.file ("New").exists());

    // Every write fails (FLAC has no sample rate this high): the folders the writers made go again.
    ASSERT_TRUE (writeAudioFile (temp.file ("Fast/Sub/a.wav"), sine (1, 2000000.0, 0.5, 1000.0, 0.5), 2000000.0, 16));
    const auto failed = level ({ "--format", "flac", "--target", "-20", "Fast" });
    EXPECT_EQ (failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_TRUE (failed.out.contains ("Cannot create audio writer")) << failed.out;
    // The exact listing, so it rules out an empty export folder, a mirrored Sub in it, a staged
    // file and a report all at once.
    EXPECT_EQ (namesUnder (temp.file ("Fast")), (juce::StringArray { "Sub", "Sub/a.wav" }));
}
