// The road of a typical batch, end to end: a folder tree imported and analysed, the target changed
// and the batch analysed again, processed in memory, exported with its report.

#include "AppControllerFixture.h"

#include "analysis/Analysis.h"
#include "export/OutputPath.h"

#include <set>

namespace
{
using Events = std::vector<std::string>;

// Adds two checks to the fixture: one reads the recorded events of an analysis, the other measures
// an exported file afresh, without relying on the numbers the controller reports.
class AppControllerRoadTest : public AppControllerFixture
{
protected:
    /** The analysed entries each reported once, all before the busy period ended. */
    void expectEveryEntryReportedOnce (int count)
    {
        std::set<std::string> seen;
        // Only events before the first "busy:0" are scanned, so an entry reported after the busy
        // period leaves the set short and fails the size check.
        const auto end = std::find (events.events.begin(), events.events.end(), "busy:0");
        for (auto it = events.events.begin(); it != end; ++it)
            if (it->rfind ("entry:", 0) == 0)
                EXPECT_TRUE (seen.insert (*it).second) << *it;
        EXPECT_EQ ((int) seen.size(), count);
        // Each report also carries a total, which must be the full batch size from the first one
        // on: for 3 files the list is 3, 3, 3.
        EXPECT_EQ (events.entryTotals, std::vector<int> ((size_t) count, count));
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; an invalid
    // measurement is reported and its level still returned.
    static double rmsOf (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        AnalysisOptions options;
        options.mode = TargetMode::rms;
        const auto m = analyzeFile (formats, f, options);
        EXPECT_TRUE (m.valid) << f.getFullPathName();
        return m.rmsDbfs;
    }
};
} // namespace

TEST_F (AppControllerRoadTest, ImportAnalyseChangeAnalysePreviewExport)
{
    // Three folder depths give the three group keys checked below, and the FLAC source shows that
    // the export changes the extension to .wav.
    tone ("a.wav", 0.25);
    tone ("Sub/b.wav", 0.1);
    tone ("Sub/Deep/c.flac", 0.2);
    makeController();
    events.probeLock = true;
    EXPECT_EQ (controller->statusText(), "Drop audio to start");

    // 1. Import of the folder, analysed as the same busy period.
    controller->importPaths ({ music().getFullPathName() });
    // Read before waiting: the job kind and status text must already be set when importPaths
    // returns.
    EXPECT_EQ (controller->jobKind(), JobKind::import);
    EXPECT_EQ (controller->statusText(), "Importing…");
    ASSERT_TRUE (waitIdle());
    // Becoming busy stops the preview first.
    EXPECT_EQ (events.events.front(), "transport");
    // This list leaves out the transport and entry events, which are checked separately. A single
    // busy:1 and busy:0 pair shows that analysis follows import without an idle gap.
    EXPECT_EQ (events.ordered(), (Events { "busy:1", "state", "state", "busy:0", "state" }));
    expectEveryEntryReportedOnce (3);
    auto batch = entries();
    ASSERT_EQ (batch.size(), 3u);
    std::set<juce::String> groups, paths;
    for (const auto& e : batch)
    {
        EXPECT_EQ (e.status, EntryStatus::analyzed) << e.relativePath;
        EXPECT_EQ (e.targetLabel, "-18.0 RMS");
        groups.insert (e.groupKey);
        paths.insert (e.relativePath);
    }
    // Compared as sets, so the test does not depend on the order of the entries.
    EXPECT_EQ (paths, (std::set<juce::String> { "a.wav", "Sub/b.wav", "Sub/Deep/c.flac" }));
    EXPECT_EQ (groups, (std::set<juce::String> { "", "Sub", "Sub/Deep" }));
    EXPECT_EQ (controller->batchRoot(), music().getFullPathName());
    // Importing a folder also makes it the output directory, and the choice is saved at once. The
    // export further down relies on this.
    EXPECT_EQ (controller->settings().outputDirectory, music().getFullPathName());
    EXPECT_EQ (savedSettings().outputDirectory, music().getFullPathName());
    EXPECT_EQ (controller->statusText(), "3 files, analyzed 3, warnings 0, checked 0");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);

    // 2. A new target: every entry waits for its next measurement; the next document leaves entries out.
    events.clear();
    // The level is given in tenths of a decibel: -200 becomes -20.0, as the label and the saved
    // setting show.
    controller->setTargetLevel (-200);
    EXPECT_EQ (events.events, (Events { "state" }));
    EXPECT_EQ (statuses(), std::vector<EntryStatus> (3, EntryStatus::pending));
    EXPECT_EQ (entries()[0].targetLabel, "-20.0 RMS");
    EXPECT_EQ (savedSettings().targetRmsDbfs, -20.0f);
    // Reading the flag also clears it, so the first call returns true and the second false.
    EXPECT_TRUE (controller->takeOmitEntriesInNextState());
    EXPECT_FALSE (controller->takeOmitEntriesInNextState());

    // 3. The analysis measures the pending entries again and plans them for the new target.
    events.clear();
    controller->analyzeAll();
    ASSERT_TRUE (waitIdle());
    EXPECT_EQ (events.events.front(), "transport");
    EXPECT_EQ (events.ordered(), (Events { "busy:1", "state", "busy:0", "state" }));
    expectEveryEntryReportedOnce (3);
    for (const auto& e : entries())
    {
        EXPECT_EQ (e.status, EntryStatus::analyzed);
        // The gain is the target minus the measured level: a file measured at -26 dB would get +6
        // dB, one at -15 dB would get -5 dB.
        EXPECT_NEAR (e.appliedGainDb, -20.0 - e.measuredLevelDb, 1e-3) << e.relativePath;
    }
    // Analysis alone does not allow an export; the preview in the next step does.
    EXPECT_FALSE (controller->isExportReady());

    // 4. Rendered in memory: every file on target, export allowed.
    events.clear();
    previewAndWait();
    // Ten events in all: two to start, six progress reports for three files, two to finish. The
    // export below must produce the same sequence, so the list is used again there.
    Events expected { "busy:1", "state" };
    expected.insert (expected.end(), 6, "progress"); // one report as each entry starts, one as it ends
    expected.insert (expected.end(), { "busy:0", "state" });
    EXPECT_EQ (events.events.front(), "transport");
    EXPECT_EQ (events.ordered (true), expected);
    EXPECT_EQ (statuses(), std::vector<EntryStatus> (3, EntryStatus::done));
    EXPECT_EQ (controller->statusText(), "Checked 3, on target 3, ready to export");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);
    EXPECT_TRUE (controller->isExportReady());
    EXPECT_TRUE (controller->isBatchPreviewed());

    // 5. Exported, verified and reported.
    events.clear();
    exportAndWait();
    EXPECT_EQ (events.events.front(), "transport");
    EXPECT_EQ (events.ordered (true), expected);
    EXPECT_EQ (controller->statusText(), "Exported 3 files, re-measured 3, on target 3");
    EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);
    EXPECT_TRUE (controller->isExportReady()); // the processed checks still hold

    const auto settings = controller->settings();
    const auto folder = exportFolder (settings, music().getFullPathName());
    // The name joins the source folder's name with the target, and the folder lies inside the
    // music folder because that is the output directory.
    EXPECT_EQ (folder, music().getChildFile ("music_leveled_-20.0RMS"));
    for (const auto& e : entries())
    {
        SCOPED_TRACE (e.relativePath);
        EXPECT_EQ (e.status, EntryStatus::done);
        const juce::File written (e.outputPath);
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_TRUE (written.isAChildOf (folder));
        EXPECT_TRUE (e.exported.ok);
        EXPECT_TRUE (e.exported.withinTolerance);
        // Measured from the written file, so the tolerance is 0.5 dB, far wider than the 0.001 dB
        // allowed for the planned gain.
        EXPECT_NEAR (rmsOf (written), -20.0, 0.5);
    }
    EXPECT_TRUE (folder.getChildFile ("Sub/Deep/c.wav").existsAsFile());

    const auto summary = controller->lastExport();
    EXPECT_TRUE (summary.present);
    EXPECT_EQ (summary.exported, 3);
    EXPECT_EQ (summary.verified, 3);
    EXPECT_EQ (summary.withinTolerance, 3);
    // Counts cannot be negative, so a sum of zero means that each of the four is zero.
    EXPECT_EQ (summary.failed + summary.offTarget + summary.overCeiling + summary.clipped, 0);
    EXPECT_EQ (summary.outputDirectory, music().getFullPathName());
    EXPECT_TRUE (summary.reportError.isEmpty()) << summary.reportError;
    EXPECT_GT (summary.completedAtMs, 0);
    ASSERT_EQ (summary.reportFiles.size(), 1);
    const juce::File report (summary.reportFiles[0]);
    // The report lies in the output directory, beside the export folder and not in it.
    EXPECT_EQ (report.getParentDirectory(), music());
    const auto reportText = report.loadFileAsString();
    // The report names the sources, so it lists c.flac although the exported copy is c.wav.
    for (const auto* name : { "a.wav", "b.wav", "c.flac" })
        EXPECT_TRUE (reportText.contains (name)) << name;

    // The results shown in the file manager.
    EXPECT_TRUE (controller->revealOutputFolder());
    // The fixture records the request, which must name the export folder itself and not the output
    // directory around it.
    ASSERT_EQ (openedFolders.size(), 1u);
    EXPECT_EQ (openedFolders[0], folder);
    EXPECT_TRUE (controller->revealExportReport());
    ASSERT_EQ (shownFiles.size(), 1u);
    EXPECT_EQ (shownFiles[0], report);

    // Checked last so that it covers the callbacks of the import, both analyses, the preview and
    // the export.
    EXPECT_EQ (events.lockHeldDuringCall, 0);
}
