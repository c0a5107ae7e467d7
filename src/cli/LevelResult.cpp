#include "cli/LevelResult.h"

#include "batch/LevelFloor.h"
#include "cli/TextTable.h"
#include "export/DecimalText.h"
#include "texts/StatusLabels.h"
#include "texts/Words.h"

namespace
{
namespace CliWords
{
inline constexpr LocalisedText file { "File", "文件" };
inline constexpr LocalisedText before { "Before", "处理前" };
inline constexpr LocalisedText gain { "Gain", "增益" };
inline constexpr LocalisedText after { "After", "处理后" };
inline constexpr LocalisedText peakAfter { "Peak after", "处理后峰值" };
inline constexpr LocalisedText limited { "Limited", "限幅" };
inline constexpr LocalisedText verdict { "Verdict", "结论" };
inline constexpr LocalisedText message { "Message", "备注" };
inline constexpr LocalisedText notVerified { "Not verified", "未复测" };
inline constexpr LocalisedText offTarget { "Off target", "超差" };
inline constexpr LocalisedText passedOver { "Passed over", "未导入" };
inline constexpr LocalisedText exportFolder { "Export folder: ", "导出文件夹：" };
inline constexpr LocalisedText wouldExportTo { "Would export to: ", "将导出到：" };
inline constexpr LocalisedText report { "Report: ", "报告：" };
inline constexpr LocalisedText reportNotWritten { "Report not written: ", "报告未写入：" };
} // namespace CliWords

using Row = juce::StringArray;
constexpr int firstNumberColumn = 1, lastNumberColumn = 4;
constexpr int limitedColumn = 5; // only while the limiter is on

juce::String level (double db, const juce::String& unit)
{
    return ! hasLevel (db) ? juce::String ("-inf") : decimalText (db, 1) + " " + unit;
}

bool hasLevel (const FileEntry& e)
{
    return ! e.isSilentTrack && ::hasLevel (e.measuredLevelDb);
}

bool hasPlan (const FileEntry& e)
{
    return hasLevel (e) && ! e.excluded && e.status != EntryStatus::pending;
}

juce::String verdictOf (const LevelCheck& check)
{
    if (! check.ok)
        return tr (CliWords::notVerified);
    if (check.clipped)
        return tr (Words::clipped);
    if (check.overCeiling)
        return tr (Words::peakOverCeiling);
    return tr (check.withinTolerance ? Words::onTarget : CliWords::offTarget);
}

juce::String shownPath (const juce::File& file, const juce::File& workingFolder)
{
    return file.isAChildOf (workingFolder) ? file.getRelativePathFrom (workingFolder) : file.getFullPathName();
}

// The limiter's largest reduction and the share of the time it reduced: "-2.3 dB, 12 %".
juce::String limitedText (const LevelCheck& check)
{
    if (check.limiterReductionDb <= 0.0)
        return "0.0 dB";
    return decimalText (-check.limiterReductionDb, 1) + " dB, " + juce::String (juce::roundToInt (check.limitedShare * 100.0)) + " %";
}

Row rowOf (const FileEntry& e, const AppSettings& settings, const juce::File& workingFolder)
{
    const auto levelUnit = juce::String (e.measuredAsLufs ? "LUFS" : "dBFS");
    const auto peakUnit = juce::String (settings.useTruePeakForWarning ? "dBTP" : "dBFS");
    const auto& check = e.exported.ok ? e.exported : e.processed;
    const bool planned = hasPlan (e);
    const auto verdict = planned && e.status != EntryStatus::failed ? verdictOf (check) : statusLabel (e);
    const auto approximate = e.measuredLufsApproximate ? juce::String::fromUTF8 ("≈") : juce::String();
    Row row {
        shownPath (e.file, workingFolder),
        hasLevel (e) ? approximate + level (e.measuredLevelDb, levelUnit) : "-",
        planned ? signedDecimalText (e.appliedGainDb, 1) + " dB" : "-",
        check.ok ? level (check.levelDb, check.asLufs ? "LUFS" : "dBFS") : "-",
        check.ok ? level (check.peakDb, peakUnit) : "-",
        verdict,
        e.statusMessage == verdict ? juce::String() : e.statusMessage,
    };
    if (settings.limitsPeaks())
        row.insert (limitedColumn, check.ok ? limitedText (check) : "-");
    return row;
}
} // namespace

void printLevelResult (const LevelResult& result, const juce::File& workingFolder, std::ostream& out)
{
    std::vector<Row> rows;
    Row heading { tr (CliWords::file), tr (CliWords::before), tr (CliWords::gain), tr (CliWords::after),
                  tr (CliWords::peakAfter), tr (CliWords::verdict), tr (CliWords::message) };
    if (result.settings.limitsPeaks())
        heading.insert (limitedColumn, tr (CliWords::limited));
    rows.push_back (heading);
    for (const auto& e : result.entries)
        rows.push_back (rowOf (e, result.settings, workingFolder));
    for (const auto& f : result.passedOver)
    {
        Row row { shownPath (juce::File (f.path), workingFolder), "-", "-", "-", "-", tr (CliWords::passedOver), f.reason };
        if (result.settings.limitsPeaks())
            row.insert (limitedColumn, "-");
        rows.push_back (row);
    }
    printTextTable (rows, firstNumberColumn, result.settings.limitsPeaks() ? limitedColumn : lastNumberColumn, out);

    out << "\n" << result.statusText << "\n";
    const auto& summary = result.lastExport;
    if (result.dryRun)
        out << tr (CliWords::wouldExportTo) << result.exportFolder.getFullPathName() << "\n";
    else if (summary.present && summary.exported > 0)
        out << tr (CliWords::exportFolder) << result.exportFolder.getFullPathName() << "\n";
    for (const auto& report : summary.reportFiles)
        out << tr (CliWords::report) << report << "\n";
    if (summary.reportError.isNotEmpty())
        out << tr (CliWords::reportNotWritten) << summary.reportError << "\n";
}
