#include "export/ExportPaths.h"
#include "export/UniqueOutputPaths.h"

#include <gtest/gtest.h>

namespace
{
FileEntry entryAt (const juce::String& path, const juce::String& relativePath,
                   EntryStatus status = EntryStatus::analyzed)
{
    FileEntry entry;
    entry.file = juce::File (path);
    entry.relativePath = relativePath;
    entry.status = status;
    return entry;
}

AppSettings keptNameAsWav()
{
    AppSettings settings;
    settings.targetMode = TargetMode::lufs;
    settings.targetLufs = -23.0f;
    settings.namingMode = AppSettings::namingKeep;
    settings.exportFormat = ExportFormat::wav;
    return settings;
}

TEST (UniqueOutputPaths, NumbersCollisionsIgnoringCase)
{
    UniqueOutputPaths paths;
    EXPECT_EQ (paths.makeUnique (juce::File ("/x/a.wav")), juce::File ("/x/a.wav"));
    EXPECT_EQ (paths.makeUnique (juce::File ("/x/A.WAV")), juce::File ("/x/A_2.WAV"));
    EXPECT_EQ (paths.makeUnique (juce::File ("/x/a.wav")), juce::File ("/x/a_3.wav"));
    EXPECT_EQ (paths.makeUnique (juce::File ("/y/a.wav")), juce::File ("/y/a.wav"));
    paths.reserve (juce::File ("/z/b.flac"));
    EXPECT_EQ (paths.makeUnique (juce::File ("/z/B.flac")), juce::File ("/z/B_2.flac"));
}

TEST (ExportPaths, SameNameDifferentExtensionsInOneFolder)
{
    std::vector<FileEntry> entries { entryAt ("/music/Album/a.WAV", "a.WAV"), entryAt ("/music/Album/a.flac", "a.flac") };
    planExportPaths (entries, keptNameAsWav(), "/music/Album");
    EXPECT_EQ (entries[0].outputPath, "/music/Album/Album_leveled_-23.0LUFS/a.wav");
    EXPECT_EQ (entries[1].outputPath, "/music/Album/Album_leveled_-23.0LUFS/a_2.wav");
}

TEST (ExportPaths, NeverPlansOntoASourceOfTheBatch)
{
    // The second file was imported from inside an earlier export folder: it is the very path the
    // first entry's copy would take.
    std::vector<FileEntry> entries { entryAt ("/music/Album/a.wav", "a.wav"),
                                     entryAt ("/music/Album/Album_leveled_-23.0LUFS/a.wav", "a.wav", EntryStatus::skipped) };
    planExportPaths (entries, keptNameAsWav(), "/music/Album");
    EXPECT_EQ (entries[0].outputPath, "/music/Album/Album_leveled_-23.0LUFS/a_2.wav");
    EXPECT_EQ (entries[1].outputPath, "") << "entries the export does not write get no path";
}

TEST (ExportPaths, OnlyAnalyzedAndWarningEntriesArePlanned)
{
    // An entry already done is offered again only after the export's preparation made it analyzed.
    const std::pair<EntryStatus, bool> statuses[] = { { EntryStatus::pending, false }, { EntryStatus::analyzed, true },
                                                      { EntryStatus::warning, true },  { EntryStatus::skipped, false },
                                                      { EntryStatus::processing, false }, { EntryStatus::done, false },
                                                      { EntryStatus::failed, false } };
    std::vector<FileEntry> entries;
    for (auto [status, planned] : statuses)
        entries.push_back (entryAt ("/m/R/" + juce::String ((int) status) + ".wav", juce::String ((int) status) + ".wav", status));
    planExportPaths (entries, keptNameAsWav(), "/m/R");
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].outputPath.isNotEmpty(), statuses[i].second) << entries[i].relativePath;
        EXPECT_EQ (isExportCandidate (entries[i]), statuses[i].second) << entries[i].relativePath;
    }
    EXPECT_EQ (entries[1].outputPath, "/m/R/R_leveled_-23.0LUFS/1.wav");
    EXPECT_EQ (entries[2].outputPath, "/m/R/R_leveled_-23.0LUFS/2.wav");
}

TEST (ExportPaths, TheSameExportTwicePlansTheSamePaths)
{
    std::vector<FileEntry> first { entryAt ("/m/R/a.wav", "a.wav"), entryAt ("/m/R/Sub/a.wav", "Sub/a.wav"),
                                   entryAt ("/m/R/A.aiff", "A.aiff") };
    auto second = first;
    planExportPaths (first, keptNameAsWav(), "/m/R");
    planExportPaths (second, keptNameAsWav(), "/m/R");
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ (first[i].outputPath, second[i].outputPath);
    EXPECT_EQ (first[2].outputPath, "/m/R/R_leveled_-23.0LUFS/A_2.wav");
}
} // namespace
