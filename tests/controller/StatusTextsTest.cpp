#include "controller/StatusTexts.h"
#include "support/BothLanguages.h"
#include "texts/Words.h"

using StatusTextsTest = BothLanguagesTest;

TEST_F (StatusTextsTest, StatusLines)
{
    expectBoth ({
        { [] { return importingText(); }, "Importing…", "导入中…" },
        { [] { return analyzingText(); }, "Analyzing…", "分析中…" },
        { [] { return analyzingProgressText (0, 12); }, "Analyzing… 0 / 12", "分析中… 0 / 12" },
        { [] { return checkingProgressText (7, 9); }, "Checking… 7 / 9", "预检中… 7 / 9" },
        { [] { return exportingProgressText (7, 9); }, "Exporting… 7 / 9", "导出中… 7 / 9" },
        { [] { return cancelledText(); }, "Cancelled", "已取消" },
        { [] { return tr (Words::dropAudioToStart); }, "Drop audio to start", "拖入素材开始" },
    });
}

TEST_F (StatusTextsTest, Summaries)
{
    expectBoth ({
        { [] { return idleSummaryText (3, 3, 0, 0, 0); }, "3 files, analyzed 3, warnings 0, checked 0",
          "3 个文件，已分析 3，警告 0，已预检 0" },
        { [] { return idleSummaryText (3, 3, 0, 0, 2); }, "3 files, analyzed 3, warnings 0, checked 0, failed 2",
          "3 个文件，已分析 3，警告 0，已预检 0，失败 2" },
        { [] { return idleSummaryText (1, 0, 1, 1, -1); }, "1 files, analyzed 0, warnings 1, checked 1",
          "1 个文件，已分析 0，警告 1，已预检 1" },
        { [] { return previewSummaryText (4, 4, 0, 0, 0); }, "Checked 4, on target 4, ready to export",
          "已预检 4 个，达标 4，可导出" },
        { [] { return previewSummaryText (6, 2, 1, 2, 3); },
          "Checked 6, on target 2, off target 1, over ceiling 2, clipped 3, ready to export",
          "已预检 6 个，达标 2，超差 1，峰值超上限 2，削波 3，可导出" },
        { [] { return previewSummaryText (5, 4, 0, 0, 1); }, "Checked 5, on target 4, clipped 1, ready to export",
          "已预检 5 个，达标 4，削波 1，可导出" },
        { [] { return exportSummaryText (2, 2, 2, 0); }, "Exported 2 files, re-measured 2, on target 2",
          "已导出 2 个文件，复测 2 个，达标 2" },
        { [] { return exportSummaryText (3, 2, 1, 1); }, "Exported 3 files, re-measured 2, on target 1, flagged 1",
          "已导出 3 个文件，复测 2 个，达标 1，需留意 1" },
        { [] { return exportedText (12); }, "Exported 12 files", "已导出 12 个文件" },
        { [] { return exportFailedText (1); }, "Export failed for 1 files", "导出失败 1 个文件" },
    });
}

TEST_F (StatusTextsTest, MultichannelTexts)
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
