#pragma once

#include "texts/UiLanguage.h"

/** The fixed word pairs the whole program shares, so that it keeps one vocabulary.
    Pass one to tr() when the text is built. */
namespace Words
{
// Entry status labels (also the report's status column).
inline constexpr LocalisedText pending { "Pending", "待分析" };
inline constexpr LocalisedText analyzed { "Analyzed", "已分析" };
inline constexpr LocalisedText warning { "Warning", "警告" };
inline constexpr LocalisedText skipped { "Skipped", "已跳过" };
inline constexpr LocalisedText processing { "Processing…", "处理中…" };
inline constexpr LocalisedText done { "Done", "完成" };
inline constexpr LocalisedText failed { "Failed", "失败" };

// Verdicts and planning messages.
inline constexpr LocalisedText onTarget { "On target", "达标" };
inline constexpr LocalisedText peakOverCeiling { "Peak over ceiling", "峰值超上限" };
inline constexpr LocalisedText clipped { "Clipped", "削波" };
inline constexpr LocalisedText silentTrack { "Silent track", "静音轨道" };
inline constexpr LocalisedText excluded { "Excluded", "已排除" };
inline constexpr LocalisedText ungatedShortFile { "Under 400 ms, ungated", "短于 400 ms，未门限" };
inline constexpr LocalisedText gainClamped { "Gain clamped", "增益已限制" };
inline constexpr LocalisedText gainPulledBack { "Gain pulled back to peak ceiling", "已按峰值上限回退增益" };
inline constexpr LocalisedText invalidMeasurement { "Invalid measurement", "测量无效" };
inline constexpr LocalisedText truePeakWarning { "True peak warning", "真峰值警告" };
inline constexpr LocalisedText peakWarning { "Peak warning", "峰值警告" };

// Writer errors; the last one is followed by the path.
inline constexpr LocalisedText readSourceFailed { "Failed to read source audio", "读取源音频失败" };
inline constexpr LocalisedText writeFailed { "Write failed; check free disk space", "写入输出失败，请检查磁盘空间" };
inline constexpr LocalisedText outputNotWritable { "Output file is not writable: ", "输出文件不可写：" };

inline constexpr LocalisedText cancelled { "Cancelled", "已取消" };
inline constexpr LocalisedText browseFiles { "Browse files…", "浏览文件…" };

// The idle status of an empty batch.
inline constexpr LocalisedText dropAudioToStart { "Drop audio to start", "拖入素材开始" };

// The alert shown when an import skipped files with more than two channels.
inline constexpr LocalisedText multichannelAlertTitle { "Unsupported channel count", "不支持的声道数" };
inline constexpr LocalisedText multichannelAlertHint { "Export as mono or stereo from your DAW, then import again.",
                                                       "请在 DAW 中把导出设置为单声道或立体声后再导入。" };

/** The join of composed messages in both languages: the full-width comma. */
inline constexpr const char* messageJoin = "，";
} // namespace Words
