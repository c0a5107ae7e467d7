#include "controller/ImportedEntries.h"

#include <unordered_set>

namespace
{
juce::String comparablePath (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return juce::File::areFileNamesCaseSensitive() ? path : path.toLowerCase();
}
} // namespace

std::vector<FileEntry> keepNewEntries (const std::vector<FileEntry>& batch, std::vector<FileEntry> imported)
{
    std::unordered_set<juce::String> seen;
    seen.reserve (batch.size() + imported.size());
    for (const auto& e : batch)
        seen.insert (comparablePath (e.file));

    std::vector<FileEntry> kept;
    kept.reserve (imported.size());
    for (auto& e : imported)
        if (seen.insert (comparablePath (e.file)).second)
            kept.push_back (std::move (e));
    return kept;
}
