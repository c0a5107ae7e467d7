#include "export/ExportPaths.h"

#include "export/OutputPath.h"
#include "export/UniqueOutputPaths.h"

bool isExportCandidate (const FileEntry& entry)
{
    return entry.status == EntryStatus::analyzed || entry.status == EntryStatus::warning;
}

void planExportPaths (std::vector<FileEntry>& entries, const AppSettings& settings, const juce::String& batchRoot)
{
    UniqueOutputPaths paths;
    for (const auto& entry : entries)
        paths.reserve (entry.file);

    for (auto& entry : entries)
        if (isExportCandidate (entry))
            entry.outputPath = paths.makeUnique (outputPathFor (entry, settings, batchRoot)).getFullPathName();
}
