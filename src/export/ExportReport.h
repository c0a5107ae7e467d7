#pragma once

#include "batch/FileEntry.h"
#include "settings/AppSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What writing the export report gave: the report's full path, or why there is none. */
struct ReportOutcome
{
    juce::StringArray reportFiles;
    juce::String reportError;
};

/**
    The export report's text: every entry of the batch, in batch order, with its levels before and
    after, the gain, the verdict and where the verdict comes from. Begins with U+FEFF; every line
    ends with CR LF. The headings are Chinese; status labels, verdicts and messages follow the UI
    language. Times are the local time of timeMs (milliseconds since the epoch).
    Pure; callable from any thread.
*/
juce::String exportReportText (const std::vector<FileEntry>& entries, const AppSettings& settings, juce::int64 timeMs);

/** 声衡器导出报告_YYYYMMDD-HHMM.csv in the folder, with _2, _3, ... before ".csv" while the name is taken. */
juce::File freeReportFile (const juce::File& folder, juce::int64 timeMs);

/**
    Creates the folder when needed and writes the report into a free name there, through a hidden
    temporary file in the same folder that is moved onto the name once complete. Never changes an
    entry. Blocking; called on the runner thread at the end of an export.
*/
ReportOutcome writeExportReport (const std::vector<FileEntry>& entries, const AppSettings& settings,
                                 const juce::File& reportFolder, juce::int64 timeMs);
