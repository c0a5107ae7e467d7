#include "batch/FileEntry.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

TEST (StatusLabelsTest, EveryStatusHasItsLabelAndTheOverridesComeFirst)
{
    struct Case
    {
        EntryStatus status;
        bool silent, excluded;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        { EntryStatus::pending, false, false, "Pending", "待分析" },
        { EntryStatus::analyzed, false, false, "Analyzed", "已分析" },
        { EntryStatus::warning, false, false, "Warning", "警告" },
        { EntryStatus::skipped, false, false, "Skipped", "已跳过" },
        { EntryStatus::processing, false, false, "Processing…", "处理中…" },
        { EntryStatus::done, false, false, "Done", "完成" },
        { EntryStatus::failed, false, false, "Failed", "失败" },
        { (EntryStatus) 7, false, false, "Pending", "待分析" },
        { (EntryStatus) -1, false, false, "Pending", "待分析" },
        { EntryStatus::skipped, true, true, "Silent track", "静音轨道" },
        { EntryStatus::done, false, true, "Excluded", "已排除" },
        { EntryStatus::analyzed, true, false, "Silent track", "静音轨道" },
    };
    const int previous = currentUiLanguage();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.english);
        FileEntry e;
        e.status = c.status;
        e.isSilentTrack = c.silent;
        e.excluded = c.excluded;
        setCurrentUiLanguage (AppSettings::languageEnglish);
        EXPECT_EQ (statusLabel (e), juce::String::fromUTF8 (c.english));
        setCurrentUiLanguage (AppSettings::languageChinese);
        EXPECT_EQ (statusLabel (c.status, c.silent, c.excluded), juce::String::fromUTF8 (c.chinese));
    }
    setCurrentUiLanguage (previous);
}

TEST (StatusLabelsTest, TargetLabelNamesTheTargetOfTheMode)
{
    struct Case
    {
        TargetMode mode;
        float lufs, rms;
        const char* label;
    };
    const Case cases[] = { { TargetMode::lufs, -23.0f, -18.0f, "-23.0 LUFS" }, { TargetMode::rms, -23.0f, -18.0f, "-18.0 RMS" },
                           { TargetMode::lufs, -23.5f, -18.0f, "-23.5 LUFS" }, { TargetMode::rms, -23.0f, -0.0f, "0.0 RMS" },
                           { (TargetMode) 7, -14.0f, -12.5f, "-12.5 RMS" } };
    for (const auto& c : cases)
    {
        AppSettings s;
        s.targetMode = c.mode;
        s.targetLufs = c.lufs;
        s.targetRmsDbfs = c.rms;
        EXPECT_EQ (targetLabel (s), c.label);
    }
}
