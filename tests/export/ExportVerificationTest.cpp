/*
 * Measures exported copies again and checks what the outcome does to their entries. The first two
 * tests write small files into a temp folder and read them back through verifyExportedFile, while
 * the third sends copies of one FileEntry through verifyExportedEntry with different settings,
 * paths and cancel states. The last two need no audio: they check when a report is due and which
 * folder it goes to.
 */
#include "export/ExportVerification.h"

#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
class ExportVerificationTest : public ::testing::Test
{
protected:
    // A new format manager knows no formats; without this it would find no reader for the WAV
    // files written below.
    void SetUp() override { formats.registerBasicFormats(); }

    AppSettings rmsSettings (int verify = AppSettings::verifyCsv) const
    {
        AppSettings settings;
        settings.targetMode = TargetMode::rms;
        settings.targetRmsDbfs = -9.0f;
        settings.useTruePeakForWarning = false;
        settings.enforcePeakCeiling = false;
        settings.exportVerify = verify;
        settings.silenceThresholdDbfs = -100.0f; // every sample counts, so the sine's RMS is exact
        return settings;
    }

    TempFolder temp;
    juce::AudioFormatManager formats;
};

TEST_F (ExportVerificationTest, MeasuresTheWrittenFileAgainstTheTarget)
{
    const auto file = temp.file ("out.wav");
    ASSERT_TRUE (writeAudioFile (file, sine (2, 48000.0, 1.0, 1000.0, 0.5), 48000.0, 24));
    const auto check = verifyExportedFile (formats, file, rmsSettings());
    ASSERT_TRUE (check.ok) << check.message;
    // A sine of amplitude 0.5 peaks at 20·log10(0.5) = -6.02 dB and its RMS lies 3.01 dB lower, at
    // -9.03. The deviation is measured minus target, -9.03 - (-9.0) = -0.03, so a negative value
    // means too quiet.
    EXPECT_NEAR (check.levelDb, -9.03, 0.01);
    EXPECT_NEAR (check.peakDb, -6.02, 0.01);
    EXPECT_NEAR (check.deviationDb, -0.03, 0.01);
    EXPECT_TRUE (check.withinTolerance);
    EXPECT_FALSE (check.clipped);
}

TEST_F (ExportVerificationTest, SamplesBeyondFullScaleAreClampedAndClipped)
{
    const auto file = temp.file ("loud.wav");
    ASSERT_TRUE (writeAudioFile (file, square (1, 50, 48000, 1.5f), 48000.0, 32)); // float keeps 1.5
    const auto check = verifyExportedFile (formats, file, rmsSettings());
    ASSERT_TRUE (check.ok) << check.message;
    // A square wave's RMS equals its peak, so clamping 1.5 to 1.0 puts both at exactly 0 dB.
    // Without the clamp they would read about +3.52 dB.
    EXPECT_EQ (check.peakDb, 0.0);
    EXPECT_EQ (check.levelDb, 0.0);
    EXPECT_TRUE (check.clipped);
}

TEST_F (ExportVerificationTest, TheEntryStepFollowsTheSettingAndTheCancel)
{
    const auto file = temp.file ("out.wav");
    ASSERT_TRUE (writeAudioFile (file, sine (1, 48000.0, 1.0, 1000.0, 0.5), 48000.0, 24));
    FileEntry entry;
    entry.outputPath = file.getFullPathName();
    entry.processed.ok = true;
    entry.processed.message = "processed message";
    entry.exported.ok = true; // left from an earlier export: never carried into this one
    entry.exported.message = "stale";

    struct Case
    {
        int verify;
        bool cancelled;
        juce::String path;
        bool exportedOk;
        juce::String message;
    };
    // A successful measurement empties the status message. With the check off, after a cancel or
    // with the file missing, the entry keeps the message from processing.
    const Case cases[] = {
        { AppSettings::verifyOff, false, file.getFullPathName(), false, "processed message" },
        { AppSettings::verifyMeasure, true, file.getFullPathName(), false, "processed message" },
        { AppSettings::verifyMeasure, false, file.getFullPathName(), true, "" },
        { AppSettings::verifyCsv, false, file.getFullPathName(), true, "" },
        { AppSettings::verifyCsv, false, temp.file ("gone.wav").getFullPathName(), false, "processed message" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh copy that still holds the stale result, so a false
        // exported.ok shows that it was reset.
        auto e = entry;
        e.outputPath = c.path;
        verifyExportedEntry (formats, e, rmsSettings (c.verify), c.cancelled);
        EXPECT_EQ (e.exported.ok, c.exportedOk) << c.verify << " " << c.path;
        EXPECT_EQ (e.statusMessage, c.message) << c.verify << " " << c.path;
    }

    auto e = entry;
    e.outputPath = temp.file ("gone.wav").getFullPathName();
    verifyExportedEntry (formats, e, rmsSettings(), false);
    // The reason for the failed check stays in exported, while the status message keeps the text
    // from processing, as the last case above shows.
    EXPECT_EQ (e.exported.message, "File not found");
    // A cancel that comes while the copy is measured again stops the measurement: nothing is judged.
    const std::atomic<bool> cancelledMeanwhile { true };
    // This brings the stale message back, so the empty one expected below must come from the call
    // itself.
    e = entry;
    e.outputPath = file.getFullPathName();
    // The plain cancel argument is false here, so that the check gets past its entry step and
    // meets the flag.
    verifyExportedEntry (formats, e, rmsSettings (AppSettings::verifyCsv), false, {}, &cancelledMeanwhile);
    EXPECT_FALSE (e.exported.ok);
    EXPECT_TRUE (e.exported.message.isEmpty()) << e.exported.message;
    EXPECT_EQ (e.statusMessage, "processed message");
}

TEST (ExportReportDecision, OnlyCsvAfterAnExportWithADoneFile)
{
    FileEntry done;
    done.status = EntryStatus::done;
    done.outputPath = "/out/a.wav";
    FileEntry failed;
    failed.status = EntryStatus::failed;
    FileEntry doneWithoutPath;
    doneWithoutPath.status = EntryStatus::done;

    struct Case
    {
        int verify;
        std::vector<FileEntry> entries;
        bool cancelled;
        bool expected;
    };
    // One done file with an output path is enough, even beside a failed one; a done file without a
    // path does not count. The settings 3 and 4 ask for a report just as verifyCsv does.
    const Case cases[] = {
        { AppSettings::verifyCsv, { failed, done }, false, true },
        { 3, { done }, false, true },
        { 4, { done }, false, true },
        { AppSettings::verifyMeasure, { done }, false, false },
        { AppSettings::verifyOff, { done }, false, false },
        { AppSettings::verifyCsv, { failed, failed }, false, false },
        { AppSettings::verifyCsv, { doneWithoutPath }, false, false },
        { AppSettings::verifyCsv, { done }, true, false },
        { AppSettings::verifyCsv, {}, false, false },
    };
    for (const auto& c : cases)
    {
        AppSettings settings;
        settings.exportVerify = c.verify;
        EXPECT_EQ (shouldWriteExportReport (c.entries, settings, c.cancelled), c.expected)
            << "verify " << c.verify << ", " << c.entries.size() << " entries, cancelled " << c.cancelled;
    }
}

TEST (ExportReportDecision, TheFolderIsTheOutputDirectoryOrTheRoot)
{
    AppSettings settings;
    // Without an output directory the report goes into the source root. In both cases that is the
    // parent of the levelled folder, not the levelled folder itself.
    EXPECT_EQ (exportReportFolder (settings, "/music/Album"), juce::File ("/music/Album"));
    settings.outputDirectory = "/out";
    EXPECT_EQ (exportReportFolder (settings, "/music/Album"), juce::File ("/out"));
}
} // namespace
