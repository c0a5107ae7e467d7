// Preview-process and export from the controller's side: when they start, their summaries, levels
// and export summary, and the reveal commands.

#include "AppControllerFixture.h"

#include "export/OutputPath.h"
#include "support/FileSizeLimit.h"

namespace
{
using Events = std::vector<std::string>;

// Adds two helpers to the shared controller fixture. The tests below go through import, preview
// and export in that order, because an export needs a current preview and a preview needs analysed
// entries; the waiting helpers run the message loop until the controller is idle again.
class AppControllerOutputTest : public AppControllerFixture
{
protected:
    /** Two tones that land on the default target, imported and analysed. */
    void importTwoTones()
    {
        // Sines of 0.25 and 0.2 have an RMS of about -15.1 and -17.0 dBFS, so the -18 target asks
        // for about -3 and -1 dB. Both gains go down, so neither the peak ceiling nor the gain
        // limits interfere.
        importAndWait ({ tone ("a.wav", 0.25).getFullPathName(), tone ("Sub/b.wav", 0.2).getFullPathName() });
        ASSERT_EQ (statuses(), std::vector<EntryStatus> (2, EntryStatus::analyzed));
    }

    /** The command changed nothing but sent one appStateChanged. */
    void expectOnlyStateChanged (const std::function<void()>& command)
    {
        const auto before = statuses();
        // Drops what imports and earlier commands sent, so that the exact comparison below sees
        // this command alone.
        events.clear();
        command();
        // The exact list also rules out a "busy:1": a refused command must not flash the busy
        // indicator.
        EXPECT_EQ (events.events, (Events { "state" }));
        EXPECT_FALSE (controller->isBusy());
        EXPECT_EQ (controller->jobKind(), JobKind::none);
        // A preview starts from a posted call. Running the loop for a moment gives such a call the
        // chance to show up, which the checks straight after the command would miss.
        runMessageLoopFor (20);
        EXPECT_EQ (events.events, (Events { "state" }));
        EXPECT_EQ (statuses(), before);
    }
};
} // namespace

// Walks through three batches without an analysed entry. None of them may start a job or go busy,
// but the page still gets its one notification.
TEST_F (AppControllerOutputTest, PreviewProcessWithNothingToRenderOnlyNotifies)
{
    makeController();
    expectOnlyStateChanged ([&] { controller->previewProcess(); }); // empty batch

    importAndWait ({ silentFile ("quiet.wav").getFullPathName() });
    ASSERT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::skipped }));
    expectOnlyStateChanged ([&] { controller->previewProcess(); }); // only a silent entry

    // The import appends to the batch, so the silent file stays at index 0 and the tone becomes
    // index 1.
    importAndWait ({ tone ("a.wav").getFullPathName() });
    controller->setTargetLevel (-230);
    // The new target of -23.0 dB sends the tone back to pending. The silent file keeps its status,
    // since a target does not decide silence.
    ASSERT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::skipped, EntryStatus::pending }));
    expectOnlyStateChanged ([&] { controller->previewProcess(); }); // pending and skipped
}

// Export depends on a preview of exactly the current plan. Whatever changes the plan, the
// measurement or the batch takes the readiness away until the next preview.
TEST_F (AppControllerOutputTest, ExportIsRefusedUntilAPreviewAndAgainAfterAnyChange)
{
    makeController();
    importTwoTones();
    expectOnlyStateChanged ([&] { controller->exportAll(); }); // not previewed yet

    struct Case
    {
        // Shown by SCOPED_TRACE, so a failure names the change that caused it.
        const char* change;
        std::function<void()> apply;
    };
    // The changes pile up from row to row, as nothing is reset in between. The import comes last
    // because it makes the batch one entry longer.
    const Case cases[] = {
        { "re-plan: entry offset", [&] { controller->setEntryOffset (0, 1.5f); } },
        { "re-plan: gain mode", [&] { controller->setGainMode (true); } },
        { "re-measure: maximum gain up", [&] { controller->setMaxGainUpDb (30.0f); } },
        { "re-measure: target", [&] { controller->setTargetLevel (-200); } },
        { "batch content: import", [&] { importAndWait ({ tone ("c.wav").getFullPathName() }); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        // The row before may have left entries pending, and a preview does not measure those.
        // Analysing first makes every row start from a batch that can be previewed.
        controller->analyzeAll();
        ASSERT_TRUE (waitIdle());
        previewAndWait();
        ASSERT_TRUE (controller->isExportReady());

        c.apply();
        EXPECT_FALSE (controller->isExportReady());
        EXPECT_FALSE (controller->isBatchPreviewed());
        // Refused means one notification and no job, the same as before the first preview.
        expectOnlyStateChanged ([&] { controller->exportAll(); });
    }

    // A preview again allows it.
    controller->analyzeAll();
    ASSERT_TRUE (waitIdle());
    previewAndWait();
    controller->exportAll();
    // The export job exists as soon as the command returns, unlike the preview, whose job starts
    // from a posted call.
    EXPECT_TRUE (controller->isBusy());
    EXPECT_EQ (controller->jobKind(), JobKind::exportFiles);
    ASSERT_TRUE (waitIdle());
    EXPECT_TRUE (controller->lastExport().present);
}

// The summary text and the level come from the verdict of each render: first with both files on
// target, then with one of them clipped.
TEST_F (AppControllerOutputTest, PreviewSummaryAndLevelFollowTheVerdicts)
{
    makeController();
    importTwoTones();

    // The start step runs from a posted call: busy, but no job yet.
    events.clear();
    controller->previewProcess();
    EXPECT_TRUE (controller->isBusy());
    EXPECT_EQ (controller->jobKind(), JobKind::none);
    // The busy notice goes out before the posted start step has run, so the page can react to the
    // click at once.
    EXPECT_EQ (events.ordered(), (Events { "busy:1" }));
    // Stops at the moment the job appears, so the progress text below is still the initial 0 of 2.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return controller->jobKind() == JobKind::preview; }, 5000));
    EXPECT_EQ (controller->statusText(), "Checking… 0 / 2");
    EXPECT_EQ (controller->progressTotal(), 2);
    EXPECT_TRUE (controller->isCancellable());
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (controller->statusText(), "Checked 2, on target 2, ready to export");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);
    for (const auto& e : entries())
    {
        EXPECT_EQ (e.status, EntryStatus::done);
        EXPECT_TRUE (e.processed.ok);
        EXPECT_TRUE (e.processed.withinTolerance);
    }

    // With the ceiling off, a large offset drives the second file into full scale.
    controller->setPeakCeiling (false, -1.0f);
    // Changing the ceiling makes the entries pending. They must be measured before the offset can
    // be planned and previewed.
    controller->analyzeAll();
    ASSERT_TRUE (waitIdle());
    // The second file wants about -1 dB, so the offset makes that about +23 dB. Its peak of 0.2
    // (-14 dBFS) would land near +9 dBFS, and the crests are cut at full scale.
    controller->setEntryOffset (1, 24.0f);
    previewAndWait();
    const auto clipped = entries()[1].processed;
    // A clipped render still counts as a successful one; clipping is a separate verdict.
    EXPECT_TRUE (clipped.ok);
    EXPECT_TRUE (clipped.clipped);
    // Two partial matches instead of one equality, so the text between the two counts stays open.
    EXPECT_TRUE (controller->statusText().startsWith ("Checked 2, on target 1, off target 1")) << controller->statusText();
    EXPECT_TRUE (controller->statusText().contains (", clipped 1, ready to export")) << controller->statusText();
    EXPECT_EQ (controller->statusLevel(), StatusLevel::warning);
    // Off target and clipped are warnings. They do not block the export.
    EXPECT_TRUE (controller->isExportReady());
}

// Runs the same export under the three verification settings and compares the text, the counts and
// the number of report files.
TEST_F (AppControllerOutputTest, ExportSummaryFollowsTheVerificationSetting)
{
    struct Case
    {
        int verify;
        const char* status;
        // Files measured again after writing; 0 when verification is off.
        int verified;
        // Report files listed in the summary, which also decides whether the report can be
        // revealed.
        int reports;
    };
    // The two measuring settings share one status text, so the report count is what tells them
    // apart. The CSV row comes last, so the rows before it have no earlier report that could be
    // revealed.
    const Case cases[] = {
        { AppSettings::verifyOff, "Exported 2 files", 0, 0 },
        { AppSettings::verifyMeasure, "Exported 2 files, re-measured 2, on target 2", 2, 0 },
        { AppSettings::verifyCsv, "Exported 2 files, re-measured 2, on target 2", 2, 1 },
    };
    makeController();
    importTwoTones();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.verify);
        controller->setExportVerify (c.verify);
        // Takes the entries from done back to analysed, so every row repeats the whole way from
        // analysis to export.
        controller->analyzeAll();
        ASSERT_TRUE (waitIdle());
        previewAndWait();
        exportAndWait();
        EXPECT_EQ (controller->statusText(), c.status);
        EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);
        // Each export replaces the summary, so it has to be read before the next row runs.
        const auto summary = controller->lastExport();
        EXPECT_TRUE (summary.present);
        EXPECT_EQ (summary.exported, 2);
        EXPECT_EQ (summary.failed, 0);
        EXPECT_EQ (summary.verified, c.verified);
        EXPECT_EQ (summary.withinTolerance, 2); // judged by the processed checks when not verified
        EXPECT_EQ (summary.reportFiles.size(), c.reports);
        EXPECT_EQ (controller->revealExportReport(), c.reports > 0);
        // The folder the levelled tree went into, which every written file lies in.
        const juce::File tree (summary.exportFolder);
        EXPECT_TRUE (tree.getFileName().contains ("_leveled_")) << summary.exportFolder;
        for (const auto& e : entries())
            EXPECT_TRUE (juce::File (e.outputPath).isAChildOf (tree)) << e.outputPath;
    }
}

// Breaks sources after the preview has accepted them, so the failure shows up in the export
// itself. It sets the entry status, the status level and the summary counts.
TEST_F (AppControllerOutputTest, AFailedFileMakesTheExportAnError)
{
    // One file of two broken, then both: an export where every write fails still records its
    // summary with the failures.
    for (const int broken : { 1, 2 })
    {
        SCOPED_TRACE (broken);
        // Removes the sources broken in the round before, together with the export tree beside
        // them.
        music().deleteRecursively();
        makeController();
        importTwoTones();
        // The preview must come before the damage. Otherwise the check would already fail the
        // files and the export would not be the one reporting them.
        previewAndWait();
        // Counts from the end of the batch: with broken = 1 the loop starts at index 1 and spoils
        // the second file, with broken = 2 it starts at 0 and spoils both.
        for (int i = 2 - broken; i < 2; ++i)
            ASSERT_TRUE (entries()[(size_t) i].file.replaceWithText ("no longer audio"));
        exportAndWait();

        const auto batch = entries();
        if (broken == 1)
            EXPECT_EQ (batch[0].status, EntryStatus::done);
        for (int i = 2 - broken; i < 2; ++i)
        {
            EXPECT_EQ (batch[(size_t) i].status, EntryStatus::failed);
            EXPECT_TRUE (batch[(size_t) i].statusMessage.isNotEmpty());
            // An output path stands for a written file, so a failed entry must not carry one.
            EXPECT_TRUE (batch[(size_t) i].outputPath.isEmpty());
        }
        EXPECT_EQ (controller->statusText(), "Export failed for " + juce::String (broken) + " files");
        EXPECT_EQ (controller->statusLevel(), StatusLevel::error);
        const auto summary = controller->lastExport();
        // With both files broken the summary reads 0 exported and 2 failed, yet it is present: an
        // export took place.
        EXPECT_TRUE (summary.present);
        EXPECT_EQ (summary.exported, 2 - broken);
        EXPECT_EQ (summary.failed, broken);
        // The failed entries keep their valid render, so a second export may try them again.
        EXPECT_TRUE (controller->isExportReady());

        // The next round makes a new controller, so this one is taken down here. The listener goes
        // first, so that nothing sent during the shutdown reaches the event recorder.
        controller->removeListener (&events);
        controller->shutdown();
        controller.reset();
    }
}

// Provokes a failure of the report alone by means of a file size limit that the audio file stays
// below and the report exceeds. The exported audio must still count as a success.
TEST_F (AppControllerOutputTest, AReportThatCannotBeWrittenIsShownAsAWarning)
{
    // One short file and many silent ones: the report (a row per entry) outgrows the audio file.
    makeController();
    const auto small = music().getChildFile ("a.wav");
    // 0.1 s of mono at 8 kHz is 800 frames, or 1600 bytes of 16-bit samples: small enough for 61
    // report rows to outgrow it.
    ASSERT_TRUE (writeAudioFile (small, sine (1, 8000.0, 0.1, 1000.0, 0.25), 8000.0, 16));
    juce::StringArray paths { small.getFullPathName() };
    for (int i = 0; i < 60; ++i)
        paths.add (silentFile ("silent" + juce::String (i) + ".wav", 0.01).getFullPathName());
    importAndWait (paths);
    previewAndWait();
    exportAndWait();
    // The first export runs without a limit. It supplies the two real file sizes from which the
    // limit is worked out.
    const auto first = controller->lastExport();
    ASSERT_EQ (first.reportFiles.size(), 1);
    const auto reportBytes = juce::File (first.reportFiles[0]).getSize();
    const auto audioBytes = juce::File (entries()[0].outputPath).getSize();
    // Keeps the limit clear of both sizes. With 2000 bytes of audio and 8000 of report it would be
    // 5000; if the sizes were close, a small change in either could make the wrong file fail.
    ASSERT_LT (audioBytes * 2, reportBytes);

    {
        // The inner block ends the limit right after the export, before anything else has to write
        // a file.
        const FileSizeLimit limit ((rlim_t) (audioBytes + reportBytes) / 2);
        exportAndWait();
    }
    const auto summary = controller->lastExport();
    EXPECT_TRUE (summary.present);
    EXPECT_EQ (summary.exported, 1);
    EXPECT_EQ (summary.failed, 0);
    EXPECT_TRUE (summary.reportFiles.isEmpty());
    EXPECT_TRUE (summary.reportError.isNotEmpty());
    // The report error takes the place of the usual export summary in the status line.
    EXPECT_EQ (controller->statusText(), summary.reportError);
    // A warning and not an error, because the audio itself was written.
    EXPECT_EQ (controller->statusLevel(), StatusLevel::warning);
    EXPECT_EQ (entries()[0].status, EntryStatus::done);
}

// An export leaves the readiness in place, so a second one can follow without a new preview.
TEST_F (AppControllerOutputTest, ASecondExportRightAfterTheFirstWritesTheFilesAgain)
{
    makeController();
    importTwoTones();
    previewAndWait();
    exportAndWait();
    const auto first = controller->lastExport();
    ASSERT_TRUE (controller->isExportReady());
    std::vector<juce::File> written;
    for (const auto& e : entries())
    {
        written.emplace_back (e.outputPath);
        // With the first results deleted, finding the files afterwards proves that the second
        // export wrote them and did not merely keep them.
        ASSERT_TRUE (written.back().deleteFile());
    }

    exportAndWait();
    const auto second = controller->lastExport();
    EXPECT_EQ (second.exported, 2);
    // Greater or equal, since the two exports may end on the same clock reading.
    EXPECT_GE (second.completedAtMs, first.completedAtMs);
    for (const auto& f : written)
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
    EXPECT_EQ (statuses(), std::vector<EntryStatus> (2, EntryStatus::done));
}

// Checks the order of the fallback: the export folder if it exists, else the output directory,
// else nothing. The fixture records the folders and files that would have been shown.
TEST_F (AppControllerOutputTest, RevealShowsTheExportFolderOrTheOutputDirectoryWhenTheyExist)
{
    makeController();
    EXPECT_FALSE (controller->revealOutputFolder()); // nothing chosen yet
    EXPECT_FALSE (controller->revealExportReport()); // no export yet
    EXPECT_TRUE (openedFolders.empty());

    importTwoTones();
    EXPECT_FALSE (controller->revealExportReport());
    EXPECT_TRUE (controller->revealOutputFolder()); // no export folder yet: the output directory
    ASSERT_EQ (openedFolders.size(), 1u);
    // No output directory was set, so the folder of the imported sources takes its place.
    EXPECT_EQ (openedFolders.back(), music());

    previewAndWait();
    exportAndWait();
    EXPECT_TRUE (controller->revealOutputFolder());
    EXPECT_EQ (openedFolders.back(), exportFolder (controller->settings(), music().getFullPathName()));
    // The default verification setting writes a CSV report, so there is one to show.
    EXPECT_TRUE (controller->revealExportReport());
    ASSERT_EQ (shownFiles.size(), 1u);
    EXPECT_EQ (shownFiles[0], juce::File (controller->lastExport().reportFiles[0]));

    // Gone from the disk: nothing to show.
    ASSERT_TRUE (shownFiles[0].deleteFile());
    // The summary still names the report, so the refusal must come from looking at the disk.
    EXPECT_FALSE (controller->revealExportReport());
    ASSERT_TRUE (exportFolder (controller->settings(), music().getFullPathName()).deleteRecursively());
    EXPECT_TRUE (controller->revealOutputFolder());
    // With the export folder deleted, the command falls back to the output directory instead of
    // opening a path that is gone.
    EXPECT_EQ (openedFolders.back(), music());
    ASSERT_TRUE (music().deleteRecursively());
    EXPECT_FALSE (controller->revealOutputFolder());
    EXPECT_EQ (shownFiles.size(), 1u);
}

// A failed measurement leaves no level to plan from. The entry must stay out of the preview and
// the export, even when its file is readable again, until an analysis succeeds.
TEST_F (AppControllerOutputTest, AFileWhoseMeasurementFailedIsNeitherRenderedNorExportedUntilMeasuredAgain)
{
    makeController();
    importTwoTones();
    const auto source = entries()[0].file;
    const auto away = temp.file ("away.wav");
    // Moved away and not deleted, so that the same file can come back later.
    ASSERT_TRUE (source.moveFileTo (away));
    // The target change makes both entries pending, so the following analysis has to open the
    // missing file.
    controller->setTargetLevel (-120);
    controller->analyzeAll();
    ASSERT_TRUE (waitIdle());

    auto batch = entries();
    EXPECT_EQ (batch[0].status, EntryStatus::failed);
    EXPECT_EQ (batch[0].statusMessage, "File not found");
    // The level falls back to -100.0, so the value of the earlier successful measurement cannot be
    // taken for a current one.
    EXPECT_EQ (batch[0].measuredLevelDb, -100.0);
    EXPECT_EQ (batch[0].appliedGainDb, 0.0); // the old plan's gain is gone with the level
    EXPECT_EQ (batch[1].status, EntryStatus::analyzed);
    EXPECT_EQ (controller->statusLevel(), StatusLevel::error);

    // The file is back, but its measurement is not: the check and the export pass it by.
    ASSERT_TRUE (away.moveFileTo (source));
    previewAndWait();
    batch = entries();
    EXPECT_EQ (batch[0].status, EntryStatus::failed);
    EXPECT_FALSE (batch[0].processed.ok);
    EXPECT_EQ (batch[1].status, EntryStatus::done);
    exportAndWait();
    batch = entries();
    EXPECT_EQ (batch[0].status, EntryStatus::failed);
    // Still the message of the analysis: neither the preview nor the export has touched this
    // entry.
    EXPECT_EQ (batch[0].statusMessage, "File not found");
    EXPECT_TRUE (batch[0].outputPath.isEmpty());
    ASSERT_TRUE (batch[1].outputPath.isNotEmpty());
    const auto written = exportFolder (controller->settings(), music().getFullPathName());
    // Searches the whole tree, so a copy of the failed file in any sub-folder would make the count
    // 2.
    EXPECT_EQ (written.findChildFiles (juce::File::findFiles, true, "*.wav").size(), 1) << written.getFullPathName();
    const auto summary = controller->lastExport();
    EXPECT_EQ (summary.exported, 1);
    EXPECT_EQ (summary.verified, 1);
    // The entry that failed its measurement counts as failed in the export summary too, although
    // the export did not try it.
    EXPECT_EQ (summary.failed, 1);
    EXPECT_EQ (controller->statusText(), "Export failed for 1 files");

    // The next analysis measures it again and plans it for the new target.
    controller->analyzeAll();
    ASSERT_TRUE (waitIdle());
    batch = entries();
    EXPECT_EQ (batch[0].status, EntryStatus::analyzed);
    // The tone measures about -15.05 dB, so the target of -12 asks for about +3.05 dB.
    EXPECT_NEAR (batch[0].appliedGainDb, -12.0 - batch[0].measuredLevelDb, 0.01);
    // The old plan for -18 had a gain of about -3 dB, so a positive gain above 2 shows that the
    // new target was used.
    EXPECT_GT (batch[0].appliedGainDb, 2.0);
}

// A re-plan invalidates the render that is playing as "after". The audition has to go on with the
// source at the same place instead of stopping.
TEST_F (AppControllerOutputTest, AReplanWhileListeningAfterMovesTheAuditionToBefore)
{
    makeController();
    // 20 seconds, so the playback cannot reach the end while the test runs.
    importAndWait ({ tone ("long.wav", 0.25, 20.0).getFullPathName() });
    previewAndWait();
    auto& preview = controller->previewController();
    ASSERT_TRUE (preview.playPreview ("0", "after"));
    // Waits until some blocks have really been played, so the position is past the start.
    ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 8));
    const auto position = preview.snapshot().position;
    events.clear();

    controller->setEntryOffset (0, 2.0f); // the page changes the offset while the user listens

    const auto s = preview.snapshot();
    EXPECT_EQ (s.id, "0");
    EXPECT_EQ (s.lane, "before");
    EXPECT_TRUE (s.playing);
    // The position may move on by the few blocks played in the meantime, but must not jump back to
    // the start.
    EXPECT_GE (s.position, position);
    EXPECT_LT (s.position, position + 0.1f);
    EXPECT_GE (events.count ("transport"), 1); // the page is told
    // The transport notice comes before the state notice, so the lane has already changed when the
    // page reads the new state.
    EXPECT_EQ (events.events.back(), "state");
    // What plays now is the source itself: 0.25 at its crests.
    device.output->waitForBlocks (device.output->blocksPlayed(), 2);
    const auto from = device.output->framesPlayed();
    ASSERT_TRUE (device.output->waitForBlocks (device.output->blocksPlayed(), 8));
    // The render peaked at about 0.178 (-2.95 dB), and with the new offset it would reach about
    // 0.224. The margin of 0.01 excludes both, so this can be nothing but the source.
    EXPECT_NEAR (device.output->peakFrom (from), 0.25f, 0.01f);
    preview.stopPreview (true);
}

TEST_F (AppControllerOutputTest, ACrestOnASampleOfItsOwnStaysUnderTheTruePeakCeilingWhenWritten)
{
    // A quiet tone with one click at -0.8 dBFS: the interpolated peak alone reads about -1.05 dBTP,
    // which would let a -1 dBTP ceiling pass a gain that puts the click at about -0.75 dBFS.
    auto signal = sine (2, rate, 1.0, 1000.0, 0.03);
    // -0.8 dB is a sample value of about 0.912, set in both channels far from either end of the
    // signal.
    signal[0][20000] = signal[1][20000] = (float) std::pow (10.0, -0.8 / 20.0);
    const auto file = music().getChildFile ("click.wav");
    // Written with 32 bits, so that rounding does not shift the click by more than the tight
    // tolerances below allow.
    ASSERT_TRUE (writeAudioFile (file, signal, rate, 32));
    makeController();
    controller->setPeakCeiling (true, -1.0f);
    importAndWait ({ file.getFullPathName() }); // -18 RMS wants a gain up: the ceiling pulls it back
    auto e = entries()[0];
    // The measured peak is the larger of the sample peak and the interpolated one: here the
    // sample, -0.8 against about -1.05.
    EXPECT_NEAR (e.measuredPeakDb, -0.8, 1e-3);
    // The tone at about -33.5 dB RMS would take some +15 dB. From a peak of -0.8 the ceiling of
    // -1.0 leaves a gain of -0.2 dB.
    EXPECT_NEAR (e.predictedPeakDb, -1.0, 1e-3);
    previewAndWait();
    exportAndWait();

    e = entries()[0];
    ASSERT_EQ (e.status, EntryStatus::done);
    float written = 0.0f;
    for (const auto& channel : readAudioFile (juce::File (e.outputPath)))
        for (const auto v : channel)
            written = std::max (written, std::abs (v));
    // Checks the samples of the written file themselves, independently of what the controller
    // reports about it.
    EXPECT_LE (20.0 * std::log10 (written), -1.0 + 1e-3);
    EXPECT_NEAR (e.exported.peakDb, -1.0, 0.01);
    EXPECT_FALSE (e.exported.overCeiling);
}

// Changes sources at two moments, before the check and between the check and the export. A gain
// worked out for the old content must not be applied to the new one in either case.
TEST_F (AppControllerOutputTest, ASourceChangedAfterItsMeasurementFailsTheCheckAndTheExportNeverCopiesIt)
{
    // The position in the list matters: change i is applied to entry i + 1, so entry 0 stays
    // intact and entry 4 is left for the second part.
    const std::function<void (const juce::File&)> changes[] = {
        [] (const juce::File& f) { keepFirstBytes (f, f.getSize() / 2); },
        [] (const juce::File& f) {
            // Written beside the source and then moved over it, so the path stays the same while
            // the content becomes another valid audio file. Being readable is therefore not enough
            // to pass.
            const auto other = f.getSiblingFile ("other.wav");
            ASSERT_TRUE (writeAudioFile (other, sine (2, 44100.0, 0.5, 300.0, 0.25), 44100.0, 24));
            ASSERT_TRUE (other.moveFileTo (f));
        },
        [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); },
    };
    makeController();
    importAndWait ({ tone ("a.wav").getFullPathName(), tone ("cut.wav").getFullPathName(),
                     tone ("replaced.wav").getFullPathName(), tone ("deleted.wav").getFullPathName(),
                     tone ("later.wav").getFullPathName() });
    ASSERT_EQ (statuses(), std::vector<EntryStatus> (5, EntryStatus::analyzed));
    for (int i = 0; i < 3; ++i)
        changes[i] (entries()[(size_t) i + 1].file);

    // Between the measurement and the check: each changed file fails the check with its reason.
    previewAndWait();
    auto batch = entries();
    EXPECT_EQ (batch[0].status, EntryStatus::done);
    for (int i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE (batch[(size_t) i].relativePath);
        EXPECT_EQ (batch[(size_t) i].status, EntryStatus::failed);
        EXPECT_FALSE (batch[(size_t) i].processed.ok);
    }
    EXPECT_EQ (batch[1].statusMessage, "File changed since it was measured");
    EXPECT_EQ (batch[2].statusMessage, "File changed since it was measured");
    // A missing file has a message of its own, apart from the changed ones.
    EXPECT_EQ (batch[3].statusMessage, "File not found");

    // Between the check and the export: that file fails and no copy of it is written.
    keepFirstBytes (batch[4].file, batch[4].file.getSize() / 2);
    exportAndWait();
    batch = entries();
    EXPECT_EQ (batch[0].status, EntryStatus::done);
    EXPECT_EQ (batch[4].status, EntryStatus::failed);
    // The export words its reason differently from the check, which shows which of the two steps
    // refused the file.
    EXPECT_EQ (batch[4].statusMessage, "Source file changed since it was measured");
    EXPECT_TRUE (batch[4].outputPath.isEmpty());
    // The entry has no output path, so the place where its copy would have gone is worked out from
    // the settings.
    const auto copy = outputPathFor (batch[4], controller->settings(), controller->batchRoot());
    EXPECT_FALSE (copy.exists()) << copy.getFullPathName();
    // The same calculation finds the file of the intact entry. Without this, a wrong path would
    // let the check before it pass for nothing.
    EXPECT_TRUE (outputPathFor (batch[0], controller->settings(), controller->batchRoot()).existsAsFile());
}

// The plan reason and the status message start out equal. The check then replaces the message,
// while the reason has to stay until the plan itself is dropped.
TEST_F (AppControllerOutputTest, ThePlanningReasonOutlivesTheCheck)
{
    makeController();
    importTwoTones();
    // The offset asks for about +23 dB, but from a peak near -14 dBFS the ceiling of -1 dB leaves
    // about +13 dB.
    controller->setEntryOffset (1, 24.0f); // far over the ceiling: the gain is pulled back
    const auto planned = entries()[1];
    EXPECT_EQ (planned.status, EntryStatus::warning);
    EXPECT_TRUE (planned.planReason.contains ("pulled back")) << planned.planReason;
    EXPECT_EQ (planned.statusMessage, planned.planReason);

    previewAndWait();
    const auto checked = entries()[1];
    EXPECT_EQ (checked.status, EntryStatus::done);
    EXPECT_EQ (checked.statusMessage, checked.processed.message);
    EXPECT_EQ (checked.planReason, planned.planReason);
    // The first entry was planned without a limit, so it has no reason to show.
    EXPECT_EQ (entries()[0].planReason, "");

    // A re-measure forgets the reason with the plan.
    controller->setMaxGainUpDb (30.0f);
    EXPECT_EQ (entries()[1].status, EntryStatus::pending);
    EXPECT_EQ (entries()[1].planReason, "");
}

// Puts something else in the place of the export folder after the check. Whatever it is, the
// sources and unrelated files must keep their content, and the export must work again once the
// obstacle is gone.
TEST_F (AppControllerOutputTest, AnExportFolderSwappedBetweenTheCheckAndTheExportNeverReplacesAnotherFile)
{
    // What the export folder became after the check; the link cases name where the link points.
    struct Swap
    {
        const char* name;
        const char* linkTo; // nullptr: a regular file in its place
        // Files out of two that can still be written; the others must be reported as failed.
        int exported;
        // Start of the message expected on failed entries; nullptr where no failure is expected.
        const char* failure;
    };
    // In the last row a.wav would land on music/Sub/a.wav, which is the other source, and is
    // refused. Sub/a.wav goes to music/Sub/Sub/a.wav, where nothing is in the way, so one file is
    // still exported.
    const Swap swaps[] = {
        { "a file", nullptr, 0, "Cannot create output folder: " },
        { "a link to another folder", "Elsewhere", 2, nullptr },
        { "a link to a folder of sources", "music/Sub", 1, "Output would replace another source file: " },
    };
    for (const auto& swap : swaps)
    {
        SCOPED_TRACE (swap.name);
        music().deleteRecursively();
        temp.file ("Elsewhere").deleteRecursively();
        // Two sources of the same name, one in the sub-folder the last link points to.
        const juce::StringArray paths { tone ("a.wav", 0.25).getFullPathName(), tone ("Sub/a.wav", 0.2).getFullPathName() };
        std::vector<juce::MemoryBlock> sources (2);
        // Keeps the bytes of both sources, since a replaced file could still look right by its
        // name and existence.
        for (int i = 0; i < 2; ++i)
            juce::File (paths[i]).loadFileAsData (sources[(size_t) i]);
        // Stands in the folder the second link points to. The export may add files beside it but
        // must leave it alone.
        const auto unrelated = temp.file ("Elsewhere/notes.txt");
        ASSERT_TRUE (unrelated.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (unrelated.replaceWithText ("mine"));

        makeController();
        importAndWait ({ music().getFullPathName() });
        previewAndWait();
        // Works out the name that the coming export will use, so the obstacle can be put there
        // beforehand.
        const auto folder = music().getChildFile (exportFolderName (controller->settings(), music()));
        if (swap.linkTo == nullptr)
            ASSERT_TRUE (folder.replaceWithText ("in the way"));
        else
            ASSERT_TRUE (temp.file (swap.linkTo).createSymbolicLink (folder, true));
        exportAndWait();

        const auto summary = controller->lastExport();
        EXPECT_EQ (summary.exported, swap.exported);
        EXPECT_EQ (summary.failed, 2 - swap.exported);
        for (const auto& e : entries())
            if (swap.failure != nullptr && e.status == EntryStatus::failed)
                EXPECT_TRUE (e.statusMessage.startsWith (swap.failure)) << e.statusMessage;
        for (int i = 0; i < 2; ++i)
        {
            juce::MemoryBlock now;
            juce::File (paths[i]).loadFileAsData (now);
            EXPECT_TRUE (now == sources[(size_t) i]) << "a source was replaced: " << paths[i];
        }
        EXPECT_EQ (unrelated.loadFileAsString(), "mine");
        if (swap.linkTo == nullptr)
            EXPECT_EQ (folder.loadFileAsString(), "in the way");
        // Looks for temporary files left behind by refused writes. Links are not followed, so the
        // search stays within the real folders.
        for (const auto& f : temp.path().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            EXPECT_FALSE (f.getFileName().endsWith (".tmp")) << f.getFullPathName();

        // With the folder back to a folder, the export works again.
        folder.deleteFile();
        exportAndWait();
        // The preview still holds after the failures, so both files can be exported without
        // another check.
        EXPECT_EQ (controller->lastExport().exported, 2);
        controller->removeListener (&events);
        controller->shutdown();
        controller.reset();
    }
}
