#include "batch/Batch.h"

#include <gtest/gtest.h>

TEST (BatchModelTest, StatusNumbersAreStable)
{
    const std::pair<EntryStatus, int> cases[] = { { EntryStatus::pending, 0 }, { EntryStatus::analyzed, 1 },
                                                  { EntryStatus::warning, 2 }, { EntryStatus::skipped, 3 },
                                                  { EntryStatus::processing, 4 }, { EntryStatus::done, 5 },
                                                  { EntryStatus::failed, 6 } };
    for (const auto& [status, number] : cases)
        EXPECT_EQ ((int) status, number);
    static_assert (sizeof (EntryStatus) == 4);
}

TEST (BatchModelTest, NewEntryIsPendingWithNoLevel)
{
    const FileEntry e;
    EXPECT_EQ (e.status, EntryStatus::pending);
    EXPECT_EQ (e.groupLevelDb, -100.0);
    EXPECT_EQ (e.measuredLevelDb, -100.0);
    EXPECT_EQ (e.measuredPeakDb, -100.0);
    EXPECT_EQ (e.predictedPeakDb, -100.0);
    EXPECT_EQ (e.appliedGainDb, 0.0);
    EXPECT_EQ (e.userOffsetDb, 0.0);
    EXPECT_FALSE (e.excluded || e.measuredAsLufs || e.measuredLufsApproximate || e.isSilentTrack);
    EXPECT_TRUE (e.file == juce::File() && e.relativePath.isEmpty() && e.groupKey.isEmpty() && e.outputPath.isEmpty());
    EXPECT_TRUE (e.waveformPeaks.empty());
}

TEST (BatchModelTest, ResetChecksClearsBothChecksAndTheOutputOnly)
{
    FileEntry e;
    for (auto* check : { &e.processed, &e.exported })
        *check = LevelCheck { true, -23.1, true, -1.5, -0.1, true, true, true, "Clipped" };
    e.outputPath = "/out/a.wav";
    e.appliedGainDb = 4.0;
    e.statusMessage = "kept";

    e.resetChecks();

    for (const auto* check : { &e.processed, &e.exported })
    {
        EXPECT_FALSE (check->ok);
        EXPECT_EQ (check->levelDb, -100.0);
        EXPECT_FALSE (check->asLufs);
        EXPECT_EQ (check->peakDb, -100.0);
        EXPECT_EQ (check->deviationDb, 0.0);
        EXPECT_FALSE (check->withinTolerance || check->overCeiling || check->clipped);
        EXPECT_TRUE (check->message.isEmpty());
    }
    EXPECT_TRUE (e.outputPath.isEmpty());
    EXPECT_EQ (e.appliedGainDb, 4.0);
    EXPECT_EQ (e.statusMessage, "kept");
}
