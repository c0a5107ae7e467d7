#include "export/ExportReport.h"

#include "export/DecimalText.h"
#include "export/ReportCells.h"
#include "export/StagedOutputFile.h"
#include "texts/FailureTexts.h"
#include "texts/StatusLabels.h"
#include "texts/Words.h"

namespace
{
const char* const lineEnd = "\r\n";

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String levelUnit (const AppSettings& settings)
{
    return settings.isLufsMode() ? "LUFS" : "dBFS RMS";
}

juce::String peakUnit (const AppSettings& settings)
{
    return settings.useTruePeakForWarning ? "dBTP" : "dBFS";
}

juce::String settingsLine (const AppSettings& settings)
{
    const auto target = decimalText (settings.activeTarget(), 1) + " " + levelUnit (settings);
    const auto ceiling = settings.enforcePeakCeiling ? decimalText (settings.peakCeilingDb, 1) + " " + peakUnit (settings)
                                                     : utf8 ("关");
    const auto mode = utf8 (settings.gainMode == GainMode::group ? "分组" : "单轨");
    return utf8 ("# 目标,") + target + utf8 (",峰值上限,") + ceiling + utf8 (",容差 ±,")
         + decimalText (settings.processedToleranceDb, 1) + utf8 (",增益模式,") + mode;
}

juce::String headingLine (const AppSettings& settings)
{
    const auto u = " (" + levelUnit (settings) + ")";
    const auto p = " (" + peakUnit (settings) + ")";
    const juce::StringArray headings { utf8 ("文件"), utf8 ("相对路径"), utf8 ("输出文件"), utf8 ("状态"),
                                       utf8 ("处理前") + u, utf8 ("目标") + u, utf8 ("增益 (dB)"),
                                       utf8 ("单轨偏移 (dB)"), utf8 ("处理前峰值") + p, utf8 ("输出") + u,
                                       utf8 ("输出峰值") + p, utf8 ("偏差"), utf8 ("结论"), utf8 ("复测来源"),
                                       utf8 ("备注") };
    juce::StringArray cells;
    for (const auto& heading : headings)
        cells.add (csvTextCell (heading));
    return cells.joinIntoString (",");
}

bool hasPlan (const FileEntry& entry)
{
    return ! entry.isSilentTrack && ! entry.excluded && entry.status != EntryStatus::pending;
}

juce::String verdict (const LevelCheck& check)
{
    if (! check.ok)
        return utf8 ("未复测");
    if (check.clipped)
        return tr (Words::clipped);
    if (check.overCeiling)
        return tr (Words::peakOverCeiling);
    if (check.withinTolerance)
        return tr (Words::onTarget);
    return utf8 ("超差");
}

juce::String checkSource (const FileEntry& entry)
{
    if (entry.exported.ok)
        return utf8 ("输出文件");
    return entry.processed.ok ? utf8 ("内存复算") : juce::String();
}

juce::String entryLine (const FileEntry& entry, const AppSettings& settings)
{
    const bool planned = hasPlan (entry);
    const auto& check = entry.exported.ok ? entry.exported : entry.processed;
    const auto ifPlanned = [planned] (const juce::String& text) { return planned ? text : juce::String(); };
    const auto ifChecked = [&check] (const juce::String& text) { return check.ok ? text : juce::String(); };
    const bool hasOffset = planned && std::abs (entry.userOffsetDb) > 0.001;
    const auto remark = entry.status == EntryStatus::failed ? entry.statusMessage : check.message;

    const juce::StringArray cells {
        csvTextCell (entry.file.getFileName()),
        csvTextCell (entry.relativePath),
        csvTextCell (entry.outputPath),
        csvTextCell (statusLabel (entry)),
        ifPlanned (csvLevelCell (entry.measuredLevelDb)),
        ifPlanned (decimalText (settings.activeTarget(), 1)),
        ifPlanned (signedDecimalText (entry.appliedGainDb, 1)),
        hasOffset ? signedDecimalText (entry.userOffsetDb, 1) : juce::String(),
        ifPlanned (csvLevelCell (entry.measuredPeakDb)),
        ifChecked (csvLevelCell (check.levelDb)),
        ifChecked (csvLevelCell (check.peakDb)),
        ifChecked (signedDecimalText (check.deviationDb, 2)),
        ifPlanned (csvTextCell (verdict (check))),
        checkSource (entry),
        csvTextCell (remark),
    };
    return cells.joinIntoString (",");
}

bool writeBytes (const juce::String& text, StagedOutputFile& staged)
{
    juce::String reason;
    auto stream = staged.openStream (reason);
    if (stream == nullptr)
        return false;
    const auto bytes = text.toUTF8();
    stream->write (bytes.getAddress(), bytes.sizeInBytes() - 1);
    stream.reset(); // closes and syncs
    return staged.writtenCompletely();
}
} // namespace

juce::String exportReportText (const std::vector<FileEntry>& entries, const AppSettings& settings, juce::int64 timeMs)
{
    const juce::Time time (timeMs);
    juce::String text;
    text << juce::String::charToString ((juce::juce_wchar) 0xFEFF);
    text << utf8 ("# Sonalto 声衡器 导出报告,") << time.formatted ("%Y-%m-%d %H:%M") << lineEnd;
    text << settingsLine (settings) << lineEnd;
    text << headingLine (settings) << lineEnd;
    for (const auto& entry : entries)
        text << entryLine (entry, settings) << lineEnd;
    return text;
}

juce::File freeReportFile (const juce::File& folder, juce::int64 timeMs)
{
    const auto name = utf8 ("声衡器导出报告_") + juce::Time (timeMs).formatted ("%Y%m%d-%H%M");
    auto file = folder.getChildFile (name + ".csv");
    for (int n = 2; file.exists(); ++n)
        file = folder.getChildFile (name + "_" + juce::String (n) + ".csv");
    return file;
}

ReportOutcome writeExportReport (const std::vector<FileEntry>& entries, const AppSettings& settings,
                                 const juce::File& reportFolder, juce::int64 timeMs)
{
    ReportOutcome outcome;
    const auto created = reportFolder.createDirectory();
    if (! reportFolder.isDirectory())
    {
        outcome.reportError = writeFailureText ({ WriteFailure::Reason::cannotCreateFolder, reportFolder.getFullPathName(),
                                                  created.failed() ? created.getErrorMessage() : juce::String() });
        return outcome;
    }

    const auto file = freeReportFile (reportFolder, timeMs);
    StagedOutputFile staged (file);
    if (! writeBytes (exportReportText (entries, settings, timeMs), staged) || staged.commit().failed())
    {
        outcome.reportError = writeFailureText ({ WriteFailure::Reason::cannotCreateFile, file.getFullPathName() });
        return outcome;
    }
    outcome.reportFiles.add (file.getFullPathName());
    return outcome;
}
