#include "controller/BatchSummaries.h"
#include "controller/ExportCandidates.h"
#include "settings/AppSettings.h"
#include "texts/UiLanguage.h"

#include <gtest/gtest.h>

namespace
{
/** The texts in English for the scope of a test. */
struct English
{
    English() { setCurrentUiLanguage (AppSettings::languageEnglish); }
    ~English() { setCurrentUiLanguage (previous); }
    int previous = currentUiLanguage();
};

LevelCheck check (bool ok, bool within, bool over, bool clipped)
{
    LevelCheck c;
    c.ok = ok;
    c.withinTolerance = within;
    c.overCeiling = over;
    c.clipped = clipped;
    return c;
}

FileEntry entry (EntryStatus status, LevelCheck processed = {}, LevelCheck exported = {}, bool silent = false)
{
    FileEntry e;
    e.status = status;
    e.processed = processed;
    e.exported = exported;
    e.isSilentTrack = silent;
    return e;
}
} // namespace

TEST (BatchSummaries, IdleSummaryCountsSilentTracksAndWarningsAsAnalysed)
{
    const English english;
    struct Case
    {
        const char* name;
        std::vector<FileEntry> batch;
        IdleCounts counts;
        StatusLine status;
    };
    const Case cases[] = {
        { "empty", {}, {}, { "Drop audio to start", StatusLevel::idle } },
        { "2 analysed, 1 warning, 1 silent, 1 failed",
          { entry (EntryStatus::analyzed), entry (EntryStatus::analyzed), entry (EntryStatus::warning),
            entry (EntryStatus::skipped, {}, {}, true), entry (EntryStatus::failed) },
          { 5, 4, 1, 0, 1 },
          { "5 files, analyzed 4, warnings 1, checked 0, failed 1", StatusLevel::error } },
        { "a warning without failures stays at the idle level", { entry (EntryStatus::warning), entry (EntryStatus::done) }, { 2, 1, 1, 1, 0 },
          { "2 files, analyzed 1, warnings 1, checked 1", StatusLevel::idle } },
        { "pending and excluded entries count only in the total",
          { entry (EntryStatus::pending), entry (EntryStatus::skipped), entry (EntryStatus::processing) },
          { 3, 0, 0, 0, 0 },
          { "3 files, analyzed 0, warnings 0, checked 0", StatusLevel::idle } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (countIdle (c.batch), c.counts);
        EXPECT_EQ (idleSummary (c.batch), c.status);
    }
}

TEST (BatchSummaries, PreviewSummaryCountsEveryVerdictOfTheRenderedEntries)
{
    const English english;
    struct Case
    {
        const char* name;
        std::vector<FileEntry> batch;
        PreviewCounts counts;
        StatusLine status;
    };
    const auto good = check (true, true, false, false);
    const Case cases[] = {
        { "all on target", { entry (EntryStatus::done, good), entry (EntryStatus::done, good), entry (EntryStatus::failed) },
          { 2, 2, 0, 0, 0 }, { "Checked 2, on target 2, ready to export", StatusLevel::idle } },
        { "one clipped entry", { entry (EntryStatus::done, good), entry (EntryStatus::done, check (true, true, false, true)) },
          { 2, 2, 0, 0, 1 }, { "Checked 2, on target 2, clipped 1, ready to export", StatusLevel::warning } },
        { "an entry in several verdicts", { entry (EntryStatus::done, check (true, false, true, true)) }, { 1, 0, 1, 1, 1 },
          { "Checked 1, on target 0, off target 1, over ceiling 1, clipped 1, ready to export", StatusLevel::warning } },
        { "a done entry without a valid check counts as rendered only",
          { entry (EntryStatus::done, check (false, false, false, false)), entry (EntryStatus::analyzed, good) },
          { 1, 0, 0, 0, 0 }, { "Checked 1, on target 0, ready to export", StatusLevel::idle } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (countPreview (c.batch), c.counts);
        EXPECT_EQ (previewSummary (countPreview (c.batch)), c.status);
    }
}

TEST (BatchSummaries, ExportCandidatesAreReadiedInTheJobsCopy)
{
    const auto good = check (true, true, false, false);
    std::vector<FileEntry> batch { entry (EntryStatus::done, good),      entry (EntryStatus::failed, good),
                                   entry (EntryStatus::failed),          entry (EntryStatus::analyzed),
                                   entry (EntryStatus::warning),         entry (EntryStatus::pending),
                                   entry (EntryStatus::skipped, good),   entry (EntryStatus::processing) };
    EXPECT_EQ (prepareExportCandidates (batch), 4);
    const std::vector<EntryStatus> expected { EntryStatus::analyzed, EntryStatus::analyzed, EntryStatus::failed,
                                              EntryStatus::analyzed, EntryStatus::warning,  EntryStatus::pending,
                                              EntryStatus::skipped,  EntryStatus::processing };
    for (size_t i = 0; i < batch.size(); ++i)
        EXPECT_EQ (batch[i].status, expected[i]) << i;
}

TEST (BatchSummaries, ExportCountsAndStatusFollowTheChosenChecks)
{
    const English english;
    const auto good = check (true, true, false, false);
    const auto invalid = check (false, false, false, false);

    struct Case
    {
        const char* name;
        std::vector<FileEntry> batch;
        juce::String reportError;
        ExportCounts counts;
        StatusLine status;
    };
    const Case cases[] = {
        { "3 done, 2 verified, one of them clipped",
          { entry (EntryStatus::done, good, good), entry (EntryStatus::done, good, check (true, true, false, true)),
            entry (EntryStatus::done, good, invalid) },
          {},
          { 3, 0, 2, 0, 0, 1, 2 },
          { "Exported 3 files, re-measured 2, on target 2, flagged 1", StatusLevel::idle } },
        { "the first class that holds: clipped, over the ceiling, on target, off target",
          { entry (EntryStatus::done, invalid, check (true, true, true, true)),
            entry (EntryStatus::done, invalid, check (true, true, true, false)),
            entry (EntryStatus::done, check (true, false, false, false), invalid) },
          {},
          { 3, 0, 0, 1, 1, 1, 2 },
          { "Exported 3 files, re-measured 2, on target 0, flagged 3", StatusLevel::idle } },
        { "nothing verified", { entry (EntryStatus::done, good, invalid) }, {}, { 1, 0, 1, 0, 0, 0, 0 },
          { "Exported 1 files", StatusLevel::idle } },
        { "one failed file wins over everything",
          { entry (EntryStatus::done, good, good), entry (EntryStatus::failed, good, invalid) },
          "Cannot write the report",
          { 1, 1, 1, 0, 0, 0, 1 },
          { "Export failed for 1 files", StatusLevel::error } },
        { "a report error without failures", { entry (EntryStatus::done, good, good) }, "Cannot write the report",
          { 1, 0, 1, 0, 0, 0, 1 }, { "Cannot write the report", StatusLevel::warning } },
        { "nothing exported: the idle summary", { entry (EntryStatus::analyzed, good, invalid) }, {},
          { 0, 0, 0, 0, 0, 0, 0 }, { "1 files, analyzed 1, warnings 0, checked 0", StatusLevel::idle } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto counts = countExport (c.batch);
        EXPECT_EQ (counts, c.counts);
        EXPECT_EQ (exportStatus (counts, c.reportError, c.batch), c.status);
    }
}
