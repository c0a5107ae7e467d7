#include "controller/StatusTexts.h"

#include "texts/UiLanguage.h"
#include "texts/Words.h"

namespace
{
juce::String number (int value)
{
    return juce::String (value);
}

// The fragment ", <label> <n>" / "，<label> <n>", added only when n > 0.
juce::String countIfAny (const char* english, const char* chinese, int count)
{
    return count > 0 ? tr (english, chinese) + number (count) : juce::String();
}
} // namespace

juce::String importingText()
{
    return tr ("Importing…", "导入中…");
}

juce::String analyzingText()
{
    return tr ("Analyzing…", "分析中…");
}

juce::String analyzingProgressText (int done, int total)
{
    return tr ("Analyzing… ", "分析中… ") + number (done) + " / " + number (total);
}

juce::String checkingProgressText (int done, int total)
{
    return tr ("Checking… ", "预检中… ") + number (done) + " / " + number (total);
}

juce::String exportingProgressText (int done, int total)
{
    return tr ("Exporting… ", "导出中… ") + number (done) + " / " + number (total);
}

juce::String cancelledText()
{
    return tr (Words::cancelled);
}

juce::String idleSummaryText (int total, int analysed, int warnings, int done, int failed)
{
    return number (total) + tr (" files, analyzed ", " 个文件，已分析 ") + number (analysed)
         + tr (", warnings ", "，警告 ") + number (warnings) + tr (", checked ", "，已预检 ") + number (done)
         + countIfAny (", failed ", "，失败 ", failed);
}

juce::String previewSummaryText (int processed, int onTarget, int offTarget, int overCeiling, int clipped)
{
    return tr ("Checked ", "已预检 ") + number (processed) + tr (", on target ", " 个，达标 ") + number (onTarget)
         + countIfAny (", off target ", "，超差 ", offTarget) + countIfAny (", over ceiling ", "，峰值超上限 ", overCeiling)
         + countIfAny (", clipped ", "，削波 ", clipped) + tr (", ready to export", "，可导出");
}

juce::String exportSummaryText (int exported, int verified, int onTarget, int flagged)
{
    return tr ("Exported ", "已导出 ") + number (exported) + tr (" files, re-measured ", " 个文件，复测 ") + number (verified)
         + tr (", on target ", " 个，达标 ") + number (onTarget) + countIfAny (", flagged ", "，需留意 ", flagged);
}

juce::String exportedText (int count)
{
    return tr ("Exported ", "已导出 ") + number (count) + tr (" files", " 个文件");
}

juce::String exportFailedText (int count)
{
    return tr ("Export failed for ", "导出失败 ") + number (count) + tr (" files", " 个文件");
}

juce::String multichannelSummaryText (int count)
{
    return tr ("Skipped ", "已跳过 ") + number (count)
         + tr (" multichannel files (only mono and stereo are supported).", " 个多声道文件（仅支持单声道与立体声）。");
}

juce::String multichannelFileLine (const juce::String& fileName, int channels)
{
    return fileName + tr (" (", " （") + number (channels) + tr (" channels)", " 声道）");
}
