#pragma once

#include "batch/FileEntry.h"
#include "controller/ExportSummary.h"
#include "jobs/ImportResult.h"
#include "settings/AppSettings.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

/** What the end of a `level` run shows: a snapshot of the controller's batch and state. */
struct LevelResult
{
    std::vector<FileEntry> entries;
    std::vector<PassedOverFile> passedOver; // rows of their own after the entries
    AppSettings settings;
    juce::String statusText;
    ExportSummary lastExport;
    juce::File exportFolder; // where the levelled tree went, or would go in a dry run
    bool dryRun = false;
};

/**
    The per-file table (file, level before, gain, level after from the verified or else the
    processed check, peak after, verdict, message), one row for each file the import passed over
    with its reason, then the status line, the export folder and
    the report. Texts in the current UI language; files shown relative to the working folder when
    inside it. Any thread.
*/
void printLevelResult (const LevelResult& result, const juce::File& workingFolder, std::ostream& out);
