/*
 * Checks where a levelled copy goes, from the settings, the source's relative path and the
 * imported root. The path is built from a base folder, an export folder named after the root and
 * the target, the source's sub-folders, and a file name with the output's extension.
 * OutputPathTest runs the naming rules as a table; the plain tests cover a clash with the source,
 * the export folder alone and the extensions. Paths are only composed and compared, so the sources
 * need not exist.
 */
#include "export/OutputPath.h"

#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace
{
struct PathCase
{
    const char* name;
    const char* relativePath; // the source lies at music / relativePath, imported from music/Album
    int namingMode;
    ExportFormat format;
    TargetMode targetMode;
    float target;
    bool withOutputDirectory; // then the export goes under out/
    const char* expected;     // relative to the temp folder
};

class OutputPathTest : public ::testing::TestWithParam<PathCase>
{
protected:
    TempFolder temp;
};

TEST_P (OutputPathTest, FollowsTheNamingRules)
{
    const auto& c = GetParam();
    AppSettings settings;
    settings.namingMode = c.namingMode;
    settings.exportFormat = c.format;
    // The target goes into the field of the tested mode and the other keeps its default, so a
    // mix-up of the two would show in the folder's name.
    settings.targetMode = c.targetMode;
    (c.targetMode == TargetMode::lufs ? settings.targetLufs : settings.targetRmsDbfs) = c.target;
    if (c.withOutputDirectory)
        settings.outputDirectory = temp.file ("out").getFullPathName();

    // The last part of this path, Album, becomes the start of the export folder's name.
    const auto root = temp.file ("music/Album");
    FileEntry entry;
    entry.relativePath = c.relativePath;
    // For a relative path with a leading slash, getChildFile returns that absolute path, /x.flac,
    // outside the root. The copy is still expected under the root, so its place must follow from
    // relativePath.
    entry.file = root.getChildFile (c.relativePath);

    EXPECT_EQ (outputPathFor (entry, settings, root.getFullPathName()).getFullPathName(),
               temp.file (c.expected).getFullPathName());
}

// The target is written with one decimal, so 0 becomes 0.0. Only the last extension is replaced:
// v1.2.final.WAV keeps v1.2.final as its base name, and a name without a dot simply gains one.
INSTANTIATE_TEST_SUITE_P (
    Cases, OutputPathTest,
    ::testing::Values (
        PathCase { "SuffixInSubFolder", "Sub/take.wav", AppSettings::namingSuffix, ExportFormat::wav,
                   TargetMode::lufs, -23.0f, false, "music/Album/Album_leveled_-23.0LUFS/Sub/take_leveled.wav" },
        PathCase { "KeptNameAtTop", "take.wav", AppSettings::namingKeep, ExportFormat::wav, TargetMode::lufs,
                   -23.0f, false, "music/Album/Album_leveled_-23.0LUFS/take.wav" },
        PathCase { "DeeperFolders", "A/B/song.aif", AppSettings::namingKeep, ExportFormat::flac,
                   TargetMode::rms, -18.5f, false, "music/Album/Album_leveled_-18.5RMS/A/B/song.flac" },
        // A backslash is part of a Linux file name, not a folder: the file stays at its level.
        PathCase { "BackslashInAName", "Sub/back\\slash.wav", AppSettings::namingKeep, ExportFormat::wav,
                   TargetMode::rms, -18.5f, false, "music/Album/Album_leveled_-18.5RMS/Sub/back\\slash.wav" },
        PathCase { "LeadingSlashOnly", "/x.flac", AppSettings::namingSuffix, ExportFormat::aiff,
                   TargetMode::rms, -20.0f, false, "music/Album/Album_leveled_-20.0RMS/x_leveled.aiff" },
        PathCase { "OutputDirectory", "Sub/take.wav", AppSettings::namingKeep, ExportFormat::wav,
                   TargetMode::lufs, -14.0f, true, "out/Album_leveled_-14.0LUFS/Sub/take.wav" },
        PathCase { "NameWithoutDot", "Sub/take", AppSettings::namingKeep, ExportFormat::wav,
                   TargetMode::lufs, 0.0f, false, "music/Album/Album_leveled_0.0LUFS/Sub/take.wav" },
        PathCase { "DotsInName", "v1.2.final.WAV", AppSettings::namingSuffix, ExportFormat::wav,
                   TargetMode::lufs, -23.0f, false, "music/Album/Album_leveled_-23.0LUFS/v1.2.final_leveled.wav" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (OutputPath, APathEqualToTheSourceGetsTheSuffixBesideTheSource)
{
    TempFolder temp;
    AppSettings settings;
    settings.targetMode = TargetMode::lufs;
    settings.namingMode = AppSettings::namingKeep;
    // With this directory and the root Album, the export folder is the very folder the source lies
    // in, and the kept name would make the copy overwrite its source.
    settings.outputDirectory = temp.path().getFullPathName();
    // A file that lies where this export would write its own copy.
    FileEntry entry;
    entry.file = temp.file ("Album_leveled_-23.0LUFS/take.wav");
    entry.relativePath = "take.wav";

    const auto root = temp.file ("Album").getFullPathName();
    // The suffix is added although the settings keep names, because the unsuffixed path is the
    // source itself.
    EXPECT_EQ (outputPathFor (entry, settings, root).getFullPathName(),
               temp.file ("Album_leveled_-23.0LUFS/take_leveled.wav").getFullPathName());

    // Paths of existing files compare as the platform does: take.WAV is another file than take.wav here.
    entry.file = temp.file ("Album_leveled_-23.0LUFS/take.WAV");
    // Only the case of the extension differs, which on a case-sensitive file system means two
    // files, so no suffix is needed.
    EXPECT_EQ (outputPathFor (entry, settings, root).getFullPathName(),
               temp.file ("Album_leveled_-23.0LUFS/take.wav").getFullPathName());
}

TEST (OutputPath, ExportFolderNamesTheRootAndTheTargetOfTheMode)
{
    AppSettings settings;
    // Both targets are set, to different values, so using the wrong one for the mode would change
    // the folder's name.
    settings.targetMode = TargetMode::rms;
    settings.targetRmsDbfs = -18.0f;
    settings.targetLufs = -23.0f;
    EXPECT_EQ (exportFolder (settings, "/music/Album"), juce::File ("/music/Album/Album_leveled_-18.0RMS"));
    settings.targetMode = TargetMode::lufs;
    // An output directory replaces the root as the parent folder, but the name still begins with
    // the root's last part.
    settings.outputDirectory = "/out";
    EXPECT_EQ (exportFolder (settings, "/music/Album"), juce::File ("/out/Album_leveled_-23.0LUFS"));
}

TEST (OutputPath, ExtensionsOfTheFormats)
{
    // The extensions come without a leading dot, and AIFF uses the long form.
    EXPECT_EQ (outputExtension (ExportFormat::wav), "wav");
    EXPECT_EQ (outputExtension (ExportFormat::flac), "flac");
    EXPECT_EQ (outputExtension (ExportFormat::aiff), "aiff");
}
} // namespace
