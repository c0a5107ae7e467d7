#include "controller/model/Texts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr int english = 1, chinese = 0;

struct TextCase
{
    std::function<juce::String()> build;
    const char* english;
    const char* chinese;
};

class TextsTest : public ::testing::Test
{
protected:
    ~TextsTest() override { setCurrentUiLanguage (languageBefore); }

    // Builds every case in both languages, each at the moment its language is current.
    void expectBoth (const std::vector<TextCase>& cases)
    {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE (i);
            setCurrentUiLanguage (english);
            EXPECT_EQ (cases[i].build(), juce::String::fromUTF8 (cases[i].english));
            setCurrentUiLanguage (chinese);
            EXPECT_EQ (cases[i].build(), juce::String::fromUTF8 (cases[i].chinese));
        }
    }

    const int languageBefore = currentUiLanguage();
};
} // namespace

TEST_F (TextsTest, LanguageIsChosenWhenATextIsBuilt)
{
    struct Case
    {
        int language;
        const char* code;
        const char* word;
    };
    const Case cases[] = { { 1, "en", "Done" }, { 0, "zh", "完成" }, { 2, "zh", "完成" }, { -1, "zh", "完成" } };
    for (const auto& c : cases)
    {
        setCurrentUiLanguage (c.language);
        EXPECT_EQ (currentUiLanguage(), c.language);
        EXPECT_EQ (isEnglishUi(), c.language == 1);
        EXPECT_EQ (uiLanguageCode(), c.code);
        EXPECT_EQ (tr (Words::done), juce::String::fromUTF8 (c.word));
        EXPECT_EQ (tr ("Done", "完成"), juce::String::fromUTF8 (c.word));
    }

    setCurrentUiLanguage (english);
    const auto stored = cancelledText();
    setCurrentUiLanguage (chinese);
    EXPECT_EQ (stored, "Cancelled") << "a built text keeps its language";
    EXPECT_EQ (cancelledText(), juce::String::fromUTF8 ("已取消"));
}

TEST_F (TextsTest, ParseUiLanguageTakesEnglishOnlyForAnEnPrefix)
{
    const std::pair<const char*, int> cases[] = {
        { "en", 1 }, { "EN-us", 1 }, { "  english", 1 }, { "\ten\n", 1 }, { "En", 1 },
        { "zh", 0 }, { "", 0 },      { "fr", 0 },        { "e n", 0 },    { "zh-en", 0 }, { "  ", 0 },
    };
    for (const auto& [text, language] : cases)
        EXPECT_EQ (parseUiLanguage (text), language) << "'" << text << "'";
}

TEST_F (TextsTest, StatusLines)
{
    expectBoth ({
        { [] { return importingText(); }, "Importing…", "导入中…" },
        { [] { return analyzingText(); }, "Analyzing…", "分析中…" },
        { [] { return analyzingProgressText (0, 12); }, "Analyzing… 0 / 12", "分析中… 0 / 12" },
        { [] { return processingProgressText (7, 9); }, "Processing… 7 / 9", "处理中… 7 / 9" },
        { [] { return cancelledText(); }, "Cancelled", "已取消" },
        { [] { return tr (Words::dropAudioToStart); }, "Drop audio to start", "拖入素材开始" },
    });
}

TEST_F (TextsTest, Summaries)
{
    expectBoth ({
        { [] { return idleSummaryText (3, 3, 0, 0, 0); }, "3 files, analyzed 3, warnings 0, done 0",
          "3 个文件，已分析 3，警告 0，完成 0" },
        { [] { return idleSummaryText (3, 3, 0, 0, 2); }, "3 files, analyzed 3, warnings 0, done 0, failed 2",
          "3 个文件，已分析 3，警告 0，完成 0，失败 2" },
        { [] { return idleSummaryText (1, 0, 1, 1, -1); }, "1 files, analyzed 0, warnings 1, done 1",
          "1 个文件，已分析 0，警告 1，完成 1" },
        { [] { return previewSummaryText (4, 4, 0, 0, 0); }, "Processed 4, on target 4, ready to export",
          "已处理 4 个，达标 4，可导出" },
        { [] { return previewSummaryText (6, 2, 1, 2, 3); },
          "Processed 6, on target 2, off target 1, over ceiling 2, clipped 3, ready to export",
          "已处理 6 个，达标 2，超差 1，峰值超上限 2，削波 3，可导出" },
        { [] { return previewSummaryText (5, 4, 0, 0, 1); }, "Processed 5, on target 4, clipped 1, ready to export",
          "已处理 5 个，达标 4，削波 1，可导出" },
        { [] { return exportSummaryText (2, 2, 2, 0); }, "Exported 2 files, verified 2, on target 2",
          "已导出 2 个文件，复测 2 个，达标 2" },
        { [] { return exportSummaryText (3, 2, 1, 1); }, "Exported 3 files, verified 2, on target 1, flagged 1",
          "已导出 3 个文件，复测 2 个，达标 1，需留意 1" },
        { [] { return exportedText (12); }, "Exported 12 files", "已导出 12 个文件" },
        { [] { return exportFailedText (1); }, "Export failed for 1 files", "导出失败 1 个文件" },
    });
}

TEST_F (TextsTest, MultichannelTexts)
{
    expectBoth ({
        { [] { return multichannelSummaryText (2); }, "Skipped 2 multichannel files (only mono and stereo are supported).",
          "已跳过 2 个多声道文件（仅支持单声道与立体声）。" },
        { [] { return multichannelFileLine (juce::String::fromUTF8 ("环绕 5.1.wav"), 6); }, "环绕 5.1.wav (6 channels)",
          "环绕 5.1.wav （6 声道）" },
        { [] { return tr (Words::multichannelAlertTitle); }, "Unsupported channel count", "不支持的声道数" },
        { [] { return tr (Words::multichannelAlertHint); }, "Export as mono or stereo from your DAW, then import again.",
          "请在 DAW 中把导出设置为单声道或立体声后再导入。" },
    });
}

TEST_F (TextsTest, OffTargetAndSupportedFormats)
{
    expectBoth ({
        { [] { return offTargetText (1.26); }, "Off target +1.3 dB", "偏离目标 +1.3 dB" },
        { [] { return offTargetText (-0.5); }, "Off target -0.5 dB", "偏离目标 -0.5 dB" },
        { [] { return offTargetText (0.0); }, "Off target +0.0 dB", "偏离目标 +0.0 dB" },
        { [] { return offTargetText (-12.04); }, "Off target -12.0 dB", "偏离目标 -12.0 dB" },
        { [] { return offTargetText (3.0); }, "Off target +3.0 dB", "偏离目标 +3.0 dB" },
        { [] { return supportedFormatsText(); }, "WAV, AIFF, FLAC, Ogg, MP3, mono / stereo",
          "WAV、AIFF、FLAC、Ogg、MP3，单声道 / 立体声" },
    });
}

TEST_F (TextsTest, FixedWordPairs)
{
    const std::pair<LocalisedText, LocalisedText> cases[] = {
        { Words::pending, { "Pending", "待分析" } },
        { Words::analyzed, { "Analyzed", "已分析" } },
        { Words::warning, { "Warning", "警告" } },
        { Words::skipped, { "Skipped", "已跳过" } },
        { Words::processing, { "Processing…", "处理中…" } },
        { Words::done, { "Done", "完成" } },
        { Words::failed, { "Failed", "失败" } },
        { Words::onTarget, { "On target", "达标" } },
        { Words::peakOverCeiling, { "Peak over ceiling", "峰值超上限" } },
        { Words::clipped, { "Clipped", "削波" } },
        { Words::silentTrack, { "Silent track", "静音轨道" } },
        { Words::excluded, { "Excluded", "已排除" } },
        { Words::ungatedShortFile, { "Under 400 ms, ungated", "短于 400 ms，未门限" } },
        { Words::gainClamped, { "Gain clamped", "增益已限制" } },
        { Words::gainPulledBack, { "Gain pulled back to peak ceiling", "已按峰值上限回退增益" } },
        { Words::invalidMeasurement, { "Invalid measurement", "测量无效" } },
        { Words::truePeakWarning, { "True peak warning", "真峰值警告" } },
        { Words::peakWarning, { "Peak warning", "峰值警告" } },
        { Words::readSourceFailed, { "Failed to read source audio", "读取源音频失败" } },
        { Words::writeFailed, { "Write failed; check free disk space", "写入输出失败，请检查磁盘空间" } },
        { Words::outputNotWritable, { "Output file is not writable: ", "输出文件不可写：" } },
        { Words::cancelled, { "Cancelled", "已取消" } },
        { Words::browseFiles, { "Browse files…", "浏览文件…" } },
    };
    std::vector<TextCase> texts;
    for (const auto& [word, expected] : cases)
        texts.push_back ({ [word] { return tr (word); }, expected.english, expected.chinese });
    expectBoth (texts);
    EXPECT_EQ (juce::String::fromUTF8 (Words::messageJoin), juce::String::fromUTF8 ("，"));
}
