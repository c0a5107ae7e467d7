#pragma once

#include "batch/FileEntry.h"
#include "settings/AppSettings.h"

#include <vector>

/**
    Plans the output path of every export candidate (isExportCandidate) before any write starts,
    in batch order, and stores it as the entry's outputPath; the other entries are left alone. Paths are unique within
    the export and never one of the batch's source files. Called on the runner thread on the
    export's copy of the batch.
*/
void planExportPaths (std::vector<FileEntry>& entries, const AppSettings& settings, const juce::String& batchRoot);

/** Removes the temporary files that an export killed part-way left in the folders this one writes
    into (the planned paths' folders and the report folder); files other writers still hold stay.
    Called on the runner thread after planExportPaths and before any write. */
void removeAbandonedTemporaryFiles (const std::vector<FileEntry>& entries, const juce::File& reportFolder);
