#include "bridge/SentWaveformPaths.h"

WaveformFilter SentWaveformPaths::filter()
{
    return [this] (int index, const FileEntry& entry) { return shouldSend (index, entry); };
}

bool SentWaveformPaths::shouldSend (int index, const FileEntry& entry)
{
    if (entry.waveformPeaks.empty() || index < 0)
        return false;
    const auto path = entry.file.getFullPathName();
    if (index < paths.size() && paths[index] == path)
        return false;
    store (index, path);
    return true;
}

void SentWaveformPaths::recordSent (int index, const FileEntry& entry)
{
    if (index >= 0)
        store (index, entry.file.getFullPathName());
}

void SentWaveformPaths::store (int index, const juce::String& path)
{
    while (paths.size() <= index)
        paths.add ({});
    paths.set (index, path);
}
