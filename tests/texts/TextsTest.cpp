#include "support/BothLanguages.h"
#include "texts/FailureTexts.h"
#include "texts/Texts.h"

#include <set>

using TextsTest = BothLanguagesTest;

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
    const auto stored = tr (Words::cancelled);
    setCurrentUiLanguage (chinese);
    EXPECT_EQ (stored, "Cancelled") << "a built text keeps its language";
    EXPECT_EQ (tr (Words::cancelled), juce::String::fromUTF8 ("已取消"));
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

TEST_F (TextsTest, SupportedFormats)
{
    expectBoth ({
        { [] { return supportedFormatsText(); }, "WAV, AIFF, FLAC, Ogg, MP3, mono / stereo",
          "WAV、AIFF、FLAC、Ogg、MP3，单声道 / 立体声" },
    });
}

// The presenter gives every failure code words of its own, and none for none: a code without a
// case would fall through to the empty text and leave an entry failed without a reason.
TEST (FailureTextsTest, EveryCodeHasItsOwnWords)
{
    std::set<juce::String> measurementTexts;
    for (int code = (int) MeasurementFailure::fileNotFound; code <= (int) MeasurementFailure::belowRelativeGate; ++code)
    {
        const auto text = measurementFailureText ((MeasurementFailure) code);
        EXPECT_TRUE (text.isNotEmpty()) << code;
        measurementTexts.insert (text);
    }
    EXPECT_EQ ((int) measurementTexts.size(), (int) MeasurementFailure::belowRelativeGate);
    EXPECT_TRUE (measurementFailureText (MeasurementFailure::none).isEmpty());

    for (const int language : { AppSettings::languageEnglish, AppSettings::languageChinese })
    {
        setCurrentUiLanguage (language);
        std::set<juce::String> writeTexts;
        for (int code = (int) WriteFailure::Reason::cannotReadSource; code <= (int) WriteFailure::Reason::writeFailed; ++code)
        {
            WriteFailure f { (WriteFailure::Reason) code, "/out/a.wav", "Permission denied" };
            const auto text = writeFailureText (f);
            EXPECT_TRUE (text.isNotEmpty()) << code;
            writeTexts.insert (text);
        }
        EXPECT_EQ ((int) writeTexts.size(), (int) WriteFailure::Reason::writeFailed);
        EXPECT_TRUE (writeFailureText ({}).isEmpty());
        // The system's reason is kept beside the path; without one there are no empty parentheses.
        const auto withReason = writeFailureText ({ WriteFailure::Reason::cannotCreateFile, "/out/a.wav", "Permission denied" });
        EXPECT_TRUE (withReason.contains ("/out/a.wav") && withReason.contains ("Permission denied")) << withReason;
        const auto bare = writeFailureText ({ WriteFailure::Reason::cannotCreateFile, "/out/a.wav" });
        EXPECT_TRUE (bare.endsWith ("/out/a.wav")) << bare;
    }
    setCurrentUiLanguage (AppSettings::languageChinese);
}
