#pragma once

#include "batch/FileEntry.h"
#include "settings/AppSettings.h"

#include <vector>

/** Whether the export writes this entry, or the preview process renders it: its status is analyzed
    or warning. The runner picks its per-file work by this rule, so every written entry has a path. */
bool isExportCandidate (const FileEntry& entry);

/**
    Plans the output path of every export candidate before any write starts, in batch order, and
    stores it as the entry's outputPath; the other entries are left alone. Paths are unique within
    the export and never one of the batch's source files. Called on the runner thread on the
    export's copy of the batch.
*/
void planExportPaths (std::vector<FileEntry>& entries, const AppSettings& settings, const juce::String& batchRoot);
