// Folders the program writes into that cannot be written: the export folder, the output folder,
// the report's folder, the settings folder. Each case fails in the program's own words, changes no
// source, leaves no partial or temporary file and no lost settings, and once the folder can be
// written again the same step works. Run where permission bits hold (see UnprivilegedRun).

#include "AppControllerFixture.h"

#include "export/OutputPath.h"
#include "support/UnprivilegedRun.h"

#include <sys/stat.h>

namespace
{
// One row of the table below, and one run of the test. A row drives either an export or a settings
// change, chosen by settingsStep. For a settings change the test builds the folder path itself and
// never calls folder, and it does not read exported, statusStart or level.
struct ReadOnlyCase
{
    // Serves as the label of the run and also as a key: the test body compares it with "the
    // report's folder", so renaming that row means changing the comparison too.
    const char* name;
    // The folder made read-only, from the music folder, the output folder and the export folder's name.
    std::function<juce::File (const juce::File& music, const juce::File& output, const juce::String& exportName)> folder;
    // When false, the output directory stays as the import left it and the export folder is made
    // inside the music folder.
    bool useOutputFolder;
    bool settingsStep; // a settings change instead of an export
    int exported;      // what the export summary counts then
    const char* statusStart;
    StatusLevel level;
};

// The output folder and report rows lock the same folder. They differ because the report row gets
// its export folder beforehand: that folder keeps its own write permission, so both copies succeed
// and only the report fails, a warning instead of an error.
const ReadOnlyCase readOnlyCases[] = {
    { "the export folder", [] (const juce::File& m, const juce::File&, const juce::String& name) { return m.getChildFile (name); },
      false, false, 0, "Export failed for 2 files", StatusLevel::error },
    { "a folder inside the export", [] (const juce::File& m, const juce::File&, const juce::String& name) { return m.getChildFile (name).getChildFile ("Sub"); },
      false, false, 1, "Export failed for 1 files", StatusLevel::error },
    { "the output folder", [] (const juce::File&, const juce::File& out, const juce::String&) { return out; },
      true, false, 0, "Export failed for 2 files", StatusLevel::error },
    { "the report's folder", [] (const juce::File&, const juce::File& out, const juce::String&) { return out; },
      true, false, 2, "Cannot create output file: ", StatusLevel::warning },
    { "the settings folder", [] (const juce::File&, const juce::File&, const juce::String&) { return juce::File(); },
      false, true, 0, "", StatusLevel::idle },
};

class ReadOnlyFolders : public AppControllerFixture, public ::testing::WithParamInterface<ReadOnlyCase>
{
protected:
    // A file that cannot be loaded gives an empty block, so comparing before and after also works
    // for a file that did not exist yet.
    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }

    static void setMode (const juce::File& folder, mode_t mode)
    {
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), mode), 0) << folder.getFullPathName();
    }

    // Searches the whole temporary tree, hidden files included, so a leftover is found wherever it
    // was written.
    juce::Array<juce::File> leftovers() const
    {
        juce::Array<juce::File> found;
        for (const auto& f : temp.path().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (f.getFileName().endsWith (".tmp") || f.getFileName().startsWith (".sonalto"))
                found.add (f);
        return found;
    }
};
} // namespace

TEST_P (ReadOnlyFolders, FailInTheirOwnWordsAndLoseNothing)
{
    // Permission bits do not bind root: there the locked folder would accept every write and each
    // expected failure would be missing.
    RUN_WHERE_PERMISSIONS_HOLD();
    const auto& c = GetParam();
    const auto output = temp.file ("Out");
    // The second file sits in Sub so that the export needs a subfolder. Locking only that one
    // still lets a.wav through, hence 1 exported and 1 failed.
    const juce::StringArray paths { tone ("a.wav").getFullPathName(), tone ("Sub/b.wav").getFullPathName() };
    std::vector<juce::MemoryBlock> sourceBytes;
    for (const auto& p : paths)
        sourceBytes.push_back (bytesOf (juce::File (p)));
    makeController();
    importAndWait ({ music().getFullPathName() });
    if (c.useOutputFolder)
    {
        ASSERT_TRUE (output.createDirectory().wasOk());
        controller->setOutputDirectory (output.getFullPathName(), {});
        ASSERT_EQ (controller->settings().outputDirectory, output.getFullPathName());
    }
    // Previewed while everything is still writable, so that the export is ready and the locked
    // folder is the only thing that can stop it.
    previewAndWait();
    const auto exportName = exportFolderName (controller->settings(), music());

    // The folder exists and nobody may write into it.
    const auto folder = c.settingsStep ? settingsFolder().getChildFile ("Sonalto") : c.folder (music(), output, exportName);
    ASSERT_TRUE (folder.createDirectory().wasOk());
    if (juce::String (c.name) == "the report's folder")
        ASSERT_TRUE (output.getChildFile (exportName).createDirectory().wasOk()); // the copies can go in
    const auto settingsBefore = savedSettings();
    const auto settingsFileBytes = bytesOf (SettingsStore (settingsFolder()).settingsFile());
    // Mode 0555 allows listing and entering but not creating, renaming or removing entries. It is
    // not recursive: folders already inside keep their own bits.
    setMode (folder, 0555);

    if (c.settingsStep)
    {
        controller->setMaxGainUpDb (12.0f);
        EXPECT_EQ (controller->settings().maxGainUpDb, 12.0f) << "the change holds for this session";
        EXPECT_TRUE (bytesOf (SettingsStore (settingsFolder()).settingsFile()) == settingsFileBytes) << "the saved file is whole";
        // Analysis and preview run with the settings folder still locked, to show that a failed
        // save does not block later work.
        controller->analyzeAll();
        ASSERT_TRUE (waitIdle());
        previewAndWait();
        EXPECT_TRUE (controller->isExportReady()) << "the program goes on working";
    }
    else
    {
        exportAndWait();
        const auto summary = controller->lastExport();
        ASSERT_TRUE (summary.present);
        EXPECT_EQ (summary.exported, c.exported);
        EXPECT_TRUE (controller->statusText().startsWith (c.statusStart)) << controller->statusText();
        EXPECT_EQ (controller->statusLevel(), c.level);
        // Only the wording of failed entries is checked here; how many there are follows from the
        // summary and status above.
        for (const auto& e : entries())
            if (e.status == EntryStatus::failed)
                EXPECT_TRUE (e.statusMessage.startsWith ("Cannot create output")) << e.statusMessage;
        EXPECT_TRUE (savedSettings() == settingsBefore);
    }
    for (size_t i = 0; i < (size_t) paths.size(); ++i)
        EXPECT_TRUE (bytesOf (juce::File (paths[(int) i])) == sourceBytes[i]) << "source changed: " << paths[(int) i];
    // Checked before the folder is unlocked, so the retry cannot tidy up or overwrite what the
    // failed step left behind.
    EXPECT_TRUE (leftovers().isEmpty()) << leftovers()[0].getFullPathName();

    // Writable again: the same step works.
    setMode (folder, 0755);
    if (c.settingsStep)
    {
        // A value other than the 12 set above, so reading 10 back from the saved settings proves
        // that this save went through.
        controller->setMaxGainUpDb (10.0f);
        EXPECT_EQ (savedSettings().maxGainUpDb, 10.0f);
        return;
    }
    // Exports again with the same controller and no new preview: the failed attempt must not have
    // used up the earlier results.
    exportAndWait();
    EXPECT_EQ (controller->lastExport().exported, 2);
    EXPECT_EQ (controller->lastExport().reportFiles.size(), 1);
    EXPECT_TRUE (controller->statusText().startsWith ("Exported 2 files")) << controller->statusText();
}

INSTANTIATE_TEST_SUITE_P (Writes, ReadOnlyFolders, ::testing::ValuesIn (readOnlyCases),
                          [] (const ::testing::TestParamInfo<ReadOnlyCase>& info) {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names, and they must be unique. Spaces and apostrophes each become
                              // an underscore, so "the report's folder" turns into
                              // the_report_s_folder.
                              return juce::String (info.param.name).replaceCharacters (" '", "__").toStdString();
                          });
