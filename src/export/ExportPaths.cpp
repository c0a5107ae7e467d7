#include "export/ExportPaths.h"

#include "export/OutputPath.h"
#include "export/StagedOutputFile.h"
#include "export/UniqueOutputPaths.h"

#include <set>

void planExportPaths (std::vector<FileEntry>& entries, const AppSettings& settings, const juce::String& batchRoot)
{
    UniqueOutputPaths paths;
    for (const auto& entry : entries)
        paths.reserve (entry.file);

    for (auto& entry : entries)
        if (isExportCandidate (entry))
            entry.outputPath = paths.makeUnique (outputPathFor (entry, settings, batchRoot)).getFullPathName();
}

void removeAbandonedTemporaryFiles (const std::vector<FileEntry>& entries, const juce::File& reportFolder)
{
    std::set<juce::String> folders { reportFolder.getFullPathName() };
    for (const auto& entry : entries)
        if (isExportCandidate (entry) && entry.outputPath.isNotEmpty())
            folders.insert (juce::File (entry.outputPath).getParentDirectory().getFullPathName());
    for (const auto& folder : folders)
        if (juce::File (folder).isDirectory())
            StagedOutputFile::removeAbandoned (juce::File (folder));
}
