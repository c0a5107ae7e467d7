/*
 * Exports sources that are missing, damaged, changed or cancelled and checks that each write fails
 * with its own reason and disturbs no other file. One parameterised test runs a table of fault
 * cases: a case's arrange step builds source and fault and returns the expected texts, then the
 * test takes a snapshot of the batch root, writes, and compares message, file list and bytes.
 * Arranging must come before the snapshot, because it creates files itself. Case and test share
 * the fixture's cancel flag, format manager and size limit. The standalone tests cover faults that
 * need their own checks, such as a named pipe or a linked export folder.
 */
#include "FaultyAudioFormat.h"
#include "WriterFixture.h"
#include "support/FileSizeLimit.h"
#include "texts/FailureTexts.h"

#include "analysis/SourceInputStream.h"

#include <sys/stat.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

namespace
{
// Takes the wording from the C++ library, so the expected texts follow the platform instead of a
// copied string.
juce::String systemReason (int error)
{
    return std::error_code (error, std::generic_category()).message();
}

// A case returns both languages because the language is a separate test parameter that arrange
// never sees.
struct Texts
{
    juce::String english, chinese;
};

// Declared ahead because FaultCase::arrange takes the fixture, while the fixture takes FaultCase
// as its parameter type.
class WriterFaultTest;

struct FaultCase
{
    // Becomes part of the test name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    bool previousTarget; // a good file from an earlier export lies at the target and must survive
    // Runs after the earlier target is written and before the snapshot, so it may still remove or
    // replace that target. Fills the entry and may change the settings.
    std::function<Texts (WriterFaultTest&, FileEntry&, AppSettings&)> arrange;
};

// GoogleTest finds this by argument lookup; without it a failing case would be shown as raw bytes.
void PrintTo (const FaultCase& fault, std::ostream* out)
{
    *out << fault.name;
}

class WriterFaultTest : public WriterFixture, public ::testing::WithParamInterface<std::tuple<FaultCase, int>>
{
public:
    // 1.5 s at 48 kHz is 72000 frames. The infinite-sample and disk-full cases count on that
    // length.
    Signal tones (int channels = 2) { return sine (channels, 48000.0, 1.5, 440.0, 0.5); }

    /** A *.faulty source (WAV data) read through a reader with the given faults. */
    FileEntry faultySource (ReadFaults faults)
    {
        auto entry = source ("take.wav", tones());
        const auto faulty = entry.file.withFileExtension ("faulty");
        // The bytes stay plain WAV and only the name changes; the entry's file and relative path
        // must both follow it.
        entry.file.moveFileTo (faulty);
        entry.file = faulty;
        entry.relativePath = "take.faulty";
        // The format manager takes ownership of the format; false keeps it from becoming the
        // default.
        formats.registerFormat (new FaultyAudioFormat (std::move (faults)), false);
        return entry;
    }

    // Must match the folder name the writer derives from the root's name and the -23 LUFS target
    // in exportSettings().
    juce::File exportFolder() const { return root().getChildFile ("Album_leveled_-23.0LUFS"); }
    juce::File target() const { return exportFolder().getChildFile ("take.wav"); }

    // Empty unless a case sets it. Being optional, it can be lifted straight after the write,
    // before the checks run.
    std::optional<FileSizeLimit> sizeLimit;
};

// The two cases that block the output path must keep previousTarget false: an earlier export would
// already have put a real folder and file where they place their obstacles.
const FaultCase faultCases[] = {
    { "SourceMissing", false,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.source ("take.wav", t.tones());
          entry.file.deleteFile();
          return Texts { "Cannot read source file", juce::String::fromUTF8 ("无法读取源文件") };
      } },
    { "ThreeChannels", false,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.source ("take.wav", t.tones (3));
          const juce::String text ("Unsupported channel count: 3 (only mono and stereo are supported)");
          return Texts { text, text };
      } },
    { "NoFrames", false,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          // A WAV with a proper header and zero frames, so it opens but has nothing to export.
          entry = t.source ("take.wav", silence (2, 0));
          return Texts { "Source file has no audio", juce::String::fromUTF8 ("源文件没有音频数据") };
      } },
    { "FolderCannotBeCreated", false,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.source ("take.wav", t.tones());
          // A plain file under the folder's name makes creating the folder fail with EEXIST.
          t.exportFolder().replaceWithText ("a file where the export folder belongs");
          const auto folder = t.exportFolder().getFullPathName();
          const auto reason = systemReason (EEXIST);
          return Texts { "Cannot create output folder: " + folder + " (" + reason + ")",
                         juce::String::fromUTF8 ("无法创建输出文件夹：") + folder + juce::String::fromUTF8 ("（") + reason
                             + juce::String::fromUTF8 ("）") };
      } },
    { "TargetIsAFolder", false,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.source ("take.wav", t.tones());
          // Creates the export folder as well, so only the last step fails: the target's name is
          // taken by a directory.
          t.target().createDirectory();
          const auto path = t.target().getFullPathName();
          const auto reason = systemReason (EISDIR);
          return Texts { "Cannot create output file: " + path + " (" + reason + ")",
                         juce::String::fromUTF8 ("无法创建输出文件：") + path + juce::String::fromUTF8 ("（") + reason
                             + juce::String::fromUTF8 ("）") };
      } },
    { "NoWriterForTheFormat", true,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings& settings) {
          // FLAC has no sample rate this high.
          entry = t.source ("take.wav", sine (1, 2000000.0, 0.01, 1000.0, 0.5), 2000000.0, 16);
          settings.exportFormat = ExportFormat::flac;
          // A FLAC export would go to take.flac, so the earlier WAV is swapped for a file under
          // that name, which then has to survive.
          t.target().deleteFile();
          t.exportFolder().getChildFile ("take.flac").replaceWithText ("an earlier export");
          return Texts { "Cannot create audio writer (channels 1, bit depth 16)",
                         juce::String::fromUTF8 ("无法创建音频写入器（声道 1，位深 16）") };
      } },
    { "CancelledDuringTheWrite", true,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          // The cancel flag stays false at read 0 and is raised from read 1 on, so the cancel
          // arrives while the source is being read.
          entry = t.faultySource ({ -1, [&t] (int read) { t.cancel = read >= 1; } });
          return Texts { "Cancelled", juce::String::fromUTF8 ("已取消") };
      } },
    { "SourceVanishesDuringTheWrite", true,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.faultySource ({ 2, {} });
          return Texts { "Failed to read source audio", juce::String::fromUTF8 ("读取源音频失败") };
      } },
    { "SourceEndsBeforeItsHeaderLength", true,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.source ("take.wav", t.tones());
          // The header still promises 72000 frames, but only about half of the data is left.
          keepFirstBytes (entry.file, entry.file.getSize() / 2);
          return Texts { "Source file ends before the length its header gives",
                         juce::String::fromUTF8 ("源文件比其文件头所写的长度短") };
      } },
    { "SourceChangedSinceItWasMeasured", true,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.source ("take.wav", t.tones());
          // The stamp has to be taken before the swap below, or it would describe the new file.
          entry.measuredSource = sourceStampOf (entry.file).value_or (SourceStamp {});
          const auto other = t.source ("other.wav", sine (2, 48000.0, 1.5, 220.0, 0.1));
          // Replaces take.wav and leaves no other.wav behind. Both files have the same length,
          // rate, channels and bit depth, so the size does not give the change away.
          other.file.moveFileTo (entry.file);
          return Texts { "Source file changed since it was measured", juce::String::fromUTF8 ("源文件在测量之后被更改") };
      } },
    { "SourceHoldsInfiniteSamples", true,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          auto signal = t.tones();
          // Frame 50000 of 72000, so good audio comes before the bad sample. The 32-bit file below
          // stores floats, which can hold infinity.
          signal[0][50000] = std::numeric_limits<float>::infinity();
          entry = t.source ("take.wav", signal, 48000.0, 32);
          return Texts { "Source holds samples that are not numbers (NaN or infinite)",
                         juce::String::fromUTF8 ("源文件含有非数值采样（NaN 或无穷大）") };
      } },
    { "DiskFull", true,
      [] (WriterFaultTest& t, FileEntry& entry, AppSettings&) {
          entry = t.source ("take.wav", t.tones());
          // Set after the source is written, since that file is itself above the limit: 72000
          // frames x 2 channels x 3 bytes is 432000 bytes. The export is as large and runs into
          // the limit.
          t.sizeLimit.emplace (100000);
          return Texts { "Write failed; check free disk space", juce::String::fromUTF8 ("写入输出失败，请检查磁盘空间") };
      } },
};

TEST_P (WriterFaultTest, FailsWithItsTextAndLeavesNoPartialFile)
{
    const auto& [fault, language] = GetParam();
    setCurrentUiLanguage (language);
    FileEntry entry;
    auto settings = exportSettings();
    // Rate, length and level differ from the new export, so an overwrite would show in the bytes.
    if (fault.previousTarget)
        ASSERT_TRUE (writeAudioFile (target(), sine (2, 44100.0, 0.2, 300.0, 0.1), 44100.0, 16));
    const auto expected = fault.arrange (*this, entry, settings);
    // Taken after arrange, so the files a case sets up count as present from the start.
    const auto before = filesBelow (root());
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& file : before)
        contents[file] = contentsOf (root().getChildFile (file));

    const auto result = write (entry, settings);
    sizeLimit.reset();

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.path, "");
    // The text is made in the current UI language, which must still be the one set at the top.
    EXPECT_EQ (writeFailureText (result.failure), language == AppSettings::languageEnglish ? expected.english : expected.chinese);
    EXPECT_EQ (filesBelow (root()), before) << "nothing added, nothing removed";
    // Equal names do not prove equal files: a target replaced under its old name shows only here.
    for (const auto& [file, bytes] : contents)
        EXPECT_TRUE (contentsOf (root().getChildFile (file)) == bytes) << file << " changed";
}

// Runs each case once per language, with names such as DiskFull_en and DiskFull_zh.
INSTANTIATE_TEST_SUITE_P (Faults, WriterFaultTest,
                          ::testing::Combine (::testing::ValuesIn (faultCases),
                                              ::testing::Values (AppSettings::languageEnglish, AppSettings::languageChinese)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name)
                                   + (std::get<1> (info.param) == AppSettings::languageEnglish ? "_en" : "_zh");
                          });

TEST_F (WriterFixture, CancelledBeforeAnythingIsWrittenLeavesNoTarget)
{
    const auto entry = source ("Sub/take.wav", sine (2, 48000.0, 0.5, 440.0, 0.5));
    cancel = true;
    const auto result = write (entry, exportSettings());
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (writeFailureText (result.failure), "Cancelled");
    // Looks at files only; whether the folder itself was created is left open.
    EXPECT_EQ (filesBelow (root().getChildFile ("Album_leveled_-23.0LUFS")), juce::StringArray());
}
} // namespace

TEST_F (WriterFixture, ASourceCutShortDuringTheWriteFailsAndLeavesNoFile)
{
    auto entry = source ("take.wav", sine (2, 48000.0, 3.0, 440.0, 0.5));
    const auto faulty = entry.file.withFileExtension ("faulty");
    ASSERT_TRUE (entry.file.moveFileTo (faulty));
    entry.file = faulty;
    // Describes the full-length file, so the cut made during the write no longer matches it.
    entry.measuredSource = sourceStampOf (faulty).value_or (SourceStamp {});
    // Read 2 trims the file to a third while the writer has it open. The expected reason is the
    // changed source, not a read error.
    formats.registerFormat (new FaultyAudioFormat ({ -1, [&] (int read) {
                                if (read == 2)
                                    keepFirstBytes (faulty, faulty.getSize() / 3);
                            } }),
                            false);

    const auto result = write (entry, exportSettings());

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.failure.reason, WriteFailure::Reason::sourceChanged);
    EXPECT_EQ (filesBelow (root()), juce::StringArray { "take.faulty" }) << "no copy and no temporary file";
}

TEST_F (WriterFixture, ASourceThatIsNotARegularFileIsRefusedWithoutBlocking)
{
    FileEntry entry;
    entry.file = root().getChildFile ("pipe.wav");
    ASSERT_TRUE (root().createDirectory());
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so an
    // export that simply opened it would hang the test.
    ASSERT_EQ (::mkfifo (entry.file.getFullPathName().toRawUTF8(), 0644), 0);

    const auto result = write (entry, exportSettings());

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (writeFailureText (result.failure), "Source is not a regular file");
    EXPECT_FALSE (root().getChildFile ("Album_leveled_-23.0LUFS").exists());
}

TEST_F (WriterFixture, AnExportFolderSwappedForALinkToTheSourcesNeverReplacesASource)
{
    auto entry = source ("take.wav", sine (2, 48000.0, 1.0, 440.0, 0.5));
    const auto before = contentsOf (entry.file);
    const auto exportFolder = root().getChildFile ("Album_leveled_-23.0LUFS");
    entry.outputPath = exportFolder.getChildFile ("take.wav").getFullPathName(); // planned before the swap
    // The link points at the batch root, so take.wav inside the export folder is the source
    // itself.
    ASSERT_TRUE (root().createSymbolicLink (exportFolder, true));

    // Half gain, so a write that did go through would change the source's bytes.
    const auto result = write (entry, exportSettings(), 0.5);

    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.failure.reason, WriteFailure::Reason::outputIsSource);
    EXPECT_EQ (writeFailureText (result.failure), "Output would replace its own source: " + exportFolder.getChildFile ("take.wav").getFullPathName());
    EXPECT_TRUE (contentsOf (entry.file) == before) << "the source is untouched";
    // The link leads to a folder and is not counted as a file, which leaves just the source.
    EXPECT_EQ (root().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
}
