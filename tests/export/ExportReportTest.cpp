#include "export/ExportReport.h"

#include "support/TestAudio.h"
#include "texts/UiLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace
{
// 2026-12-15 14:05:30 UTC; the tests read times in UTC.
constexpr juce::int64 exportTime = 1797343530000LL;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::StringArray pathIn (const juce::File& folder, const char* name)
{
    juce::StringArray paths;
    paths.add (folder.getChildFile (utf8 (name)).getFullPathName());
    return paths;
}

LevelCheck check (double level, double peak, double deviation, bool within, bool over, bool clipped, const char* message)
{
    return { true, level, true, peak, deviation, within, over, clipped, utf8 (message) };
}

FileEntry entry (const char* relativePath, EntryStatus status)
{
    FileEntry e;
    e.relativePath = utf8 (relativePath);
    e.file = juce::File ("/music/Album").getChildFile (e.relativePath);
    e.status = status;
    e.measuredAsLufs = true;
    return e;
}

std::vector<FileEntry> batch()
{
    std::vector<FileEntry> entries;

    auto onTarget = entry ("take.wav", EntryStatus::done);
    onTarget.measuredLevelDb = -30.04;
    onTarget.measuredPeakDb = -8.2;
    onTarget.appliedGainDb = 7.0;
    onTarget.outputPath = "/out/Album_leveled_-23.0LUFS/take.wav";
    onTarget.processed = check (-23.1, -1.3, -0.1, true, false, false, "");
    onTarget.exported = check (-23.02, -1.2, -0.02, true, false, false, "");
    entries.push_back (onTarget);

    auto overCeiling = entry ("Sub/-take.wav", EntryStatus::done);
    overCeiling.measuredLevelDb = -24.0;
    overCeiling.measuredPeakDb = -0.5;
    overCeiling.appliedGainDb = 1.0;
    overCeiling.userOffsetDb = 0.0004;
    overCeiling.outputPath = "/out/Album_leveled_-23.0LUFS/Sub/-take.wav";
    overCeiling.processed = check (-22.996, 0.2, 0.004, true, true, false, "峰值超上限");
    overCeiling.exported.message = "File not found";
    entries.push_back (overCeiling);

    auto failed = entry ("a,b.wav", EntryStatus::failed);
    failed.measuredLevelDb = -20.0;
    failed.measuredPeakDb = -3.0;
    failed.appliedGainDb = -3.0;
    failed.userOffsetDb = 2.0;
    failed.statusMessage = utf8 ("写入输出失败，请检查磁盘空间");
    failed.processed = check (-21.0, 0.0, 2.0, false, true, true, "偏离目标 +2.0 dB，峰值超上限，削波");
    entries.push_back (failed);

    auto excluded = entry ("x.wav", EntryStatus::skipped);
    excluded.excluded = true;
    excluded.measuredLevelDb = -18.0;
    excluded.statusMessage = utf8 ("已排除");
    entries.push_back (excluded);

    auto silent = entry ("quiet.wav", EntryStatus::skipped);
    silent.isSilentTrack = true;
    silent.statusMessage = utf8 ("静音轨道");
    entries.push_back (silent);

    auto unchecked = entry ("=raw.wav", EntryStatus::analyzed);
    unchecked.measuredLevelDb = -120.0;
    unchecked.measuredPeakDb = -100.0;
    unchecked.appliedGainDb = 0.0;
    unchecked.userOffsetDb = -1.5;
    entries.push_back (unchecked);

    auto offTarget = entry ("loud.wav", EntryStatus::done);
    offTarget.measuredLevelDb = -10.0;
    offTarget.measuredPeakDb = -1.5;
    offTarget.appliedGainDb = -12.2;
    offTarget.outputPath = "/out/Album_leveled_-23.0LUFS/loud.wav";
    offTarget.exported = check (-22.2, -13.7, 0.8, false, false, false, "偏离目标 +0.8 dB");
    entries.push_back (offTarget);

    entries.push_back (entry ("new.wav", EntryStatus::pending));
    return entries;
}

AppSettings lufsSettings()
{
    AppSettings settings;
    settings.targetMode = TargetMode::lufs;
    settings.targetLufs = -23.0f;
    settings.peakCeilingDb = -1.0f;
    settings.enforcePeakCeiling = true;
    settings.useTruePeakForWarning = true;
    settings.processedToleranceDb = 0.5f;
    settings.gainMode = GainMode::track;
    return settings;
}

class ExportReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv ("TZ", "UTC", 1);
        tzset();
        setCurrentUiLanguage (AppSettings::languageChinese);
    }

    void TearDown() override { setCurrentUiLanguage (AppSettings::languageChinese); }

    TempFolder temp;
};

TEST_F (ExportReportTest, TheWholeTextByteForByte)
{
    const char* expected =
        "\xEF\xBB\xBF"
        "# Sonalto 声衡器 导出报告,2026-12-15 14:05\r\n"
        "# 目标,-23.0 LUFS,峰值上限,-1.0 dBTP,容差 ±,0.5,增益模式,单轨\r\n"
        "文件,相对路径,输出文件,状态,处理前 (LUFS),目标 (LUFS),增益 (dB),单轨偏移 (dB),处理前峰值 (dBTP),"
        "输出 (LUFS),输出峰值 (dBTP),偏差,结论,复测来源,备注\r\n"
        "take.wav,take.wav,/out/Album_leveled_-23.0LUFS/take.wav,完成,-30.0,-23.0,+7.0,,-8.2,-23.0,-1.2,-0.02,达标,输出文件,\r\n"
        "\"'-take.wav\",Sub/-take.wav,/out/Album_leveled_-23.0LUFS/Sub/-take.wav,完成,-24.0,-23.0,+1.0,,-0.5,-23.0,0.2,"
        "+0.00,峰值超上限,内存复算,峰值超上限\r\n"
        "\"a,b.wav\",\"a,b.wav\",,失败,-20.0,-23.0,-3.0,+2.0,-3.0,-21.0,0.0,+2.00,削波,内存复算,写入输出失败，请检查磁盘空间\r\n"
        "x.wav,x.wav,,已排除,,,,,,,,,,,\r\n"
        "quiet.wav,quiet.wav,,静音轨道,,,,,,,,,,,\r\n"
        "\"'=raw.wav\",\"'=raw.wav\",,已分析,-inf,-23.0,0.0,-1.5,-inf,,,,未复测,,\r\n"
        "loud.wav,loud.wav,/out/Album_leveled_-23.0LUFS/loud.wav,完成,-10.0,-23.0,-12.2,,-1.5,-22.2,-13.7,+0.80,超差,输出文件,"
        "偏离目标 +0.8 dB\r\n"
        "new.wav,new.wav,,待分析,,,,,,,,,,,\r\n";

    const auto text = exportReportText (batch(), lufsSettings(), exportTime);
    const auto bytes = text.toStdString();
    EXPECT_EQ (bytes, std::string (expected));
}

TEST_F (ExportReportTest, OtherModesUnitsAndLanguage)
{
    setCurrentUiLanguage (AppSettings::languageEnglish);
    auto settings = lufsSettings();
    settings.targetMode = TargetMode::rms;
    settings.targetRmsDbfs = -18.0f;
    settings.enforcePeakCeiling = false;
    settings.useTruePeakForWarning = false;
    settings.processedToleranceDb = 1.25f;
    settings.gainMode = GainMode::group;

    juce::StringArray lines;
    lines.addTokens (exportReportText (batch(), settings, exportTime), "\n", "");
    EXPECT_EQ (lines[1], utf8 ("# 目标,-18.0 dBFS RMS,峰值上限,关,容差 ±,1.2,增益模式,分组\r"));
    EXPECT_TRUE (lines[2].startsWith (utf8 ("文件,相对路径,输出文件,状态,处理前 (dBFS RMS),目标 (dBFS RMS),增益 (dB),"
                                             "单轨偏移 (dB),处理前峰值 (dBFS),输出 (dBFS RMS),输出峰值 (dBFS),")));
    EXPECT_EQ (lines[3], "take.wav,take.wav,/out/Album_leveled_-23.0LUFS/take.wav,Done,-30.0,-18.0,+7.0,,-8.2,-23.0,-1.2,"
                         "-0.02,On target," + utf8 ("输出文件") + ",\r");
    EXPECT_TRUE (lines[4].contains (",Peak over ceiling,"));
    EXPECT_TRUE (lines[5].contains (",Failed,") && lines[5].contains (",Clipped,"));
    EXPECT_TRUE (lines[6].contains (",Excluded,"));
    EXPECT_TRUE (lines[7].contains (",Silent track,"));
    EXPECT_TRUE (lines[8].contains (utf8 (",未复测,")));
    EXPECT_TRUE (lines[9].contains (utf8 (",超差,")));
    EXPECT_EQ (lines.size(), 12) << "eleven lines, each ended by CR LF";
    EXPECT_EQ (lines[11], "");
}

TEST_F (ExportReportTest, WrittenIntoAFreeNameThroughAHiddenFile)
{
    const auto folder = temp.file ("reports/new");
    const auto entries = batch();
    const auto first = writeExportReport (entries, lufsSettings(), folder, exportTime);
    const auto second = writeExportReport (entries, lufsSettings(), folder, exportTime + 20000);
    const auto other = writeExportReport (entries, lufsSettings(), folder, exportTime + 60000);

    EXPECT_EQ (first.reportError, "");
    EXPECT_EQ (first.reportFiles, pathIn (folder, "声衡器导出报告_20261215-1405.csv"));
    EXPECT_EQ (second.reportFiles, pathIn (folder, "声衡器导出报告_20261215-1405_2.csv"));
    EXPECT_EQ (other.reportFiles, pathIn (folder, "声衡器导出报告_20261215-1406.csv"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (first.reportFiles[0]).loadFileAsData (bytes));
    const auto expected = exportReportText (entries, lufsSettings(), exportTime).toStdString();
    EXPECT_EQ (bytes.toString().toStdString(), expected);
    EXPECT_EQ ((unsigned char) bytes[0], 0xEF);

    juce::StringArray names;
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (item.getFile().getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), utf8 ("声衡器导出报告_20261215-1405.csv|声衡器导出报告_20261215-1405_2.csv|"
                                                 "声衡器导出报告_20261215-1406.csv"))
        << "no temporary file is left";
}

TEST_F (ExportReportTest, AFolderThatCannotBeMadeGivesTheErrorAndNoFile)
{
    const auto blocker = temp.file ("file");
    blocker.replaceWithText ("not a folder");
    const auto folder = blocker.getChildFile ("reports");
    for (int language : { AppSettings::languageEnglish, AppSettings::languageChinese })
    {
        setCurrentUiLanguage (language);
        const auto outcome = writeExportReport (batch(), lufsSettings(), folder, exportTime);
        EXPECT_TRUE (outcome.reportFiles.isEmpty());
        const auto prefix = language == AppSettings::languageEnglish
                                ? "Cannot create output folder: " + folder.getFullPathName() + " ("
                                : utf8 ("无法创建输出文件夹：") + folder.getFullPathName() + utf8 ("（");
        EXPECT_TRUE (outcome.reportError.startsWith (prefix)) << outcome.reportError;
        EXPECT_TRUE (outcome.reportError.endsWith (language == AppSettings::languageEnglish ? ")" : utf8 ("）")));
        EXPECT_GT (outcome.reportError.length(), prefix.length() + 1) << "the system's reason is included";
    }
}
} // namespace
