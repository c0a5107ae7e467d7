#include "texts/StatusLabels.h"

#include "texts/Words.h"

juce::String statusLabel (EntryStatus status, bool isSilentTrack, bool excluded)
{
    if (isSilentTrack)
        return tr (Words::silentTrack);
    if (excluded)
        return tr (Words::excluded);

    switch (status)
    {
        case EntryStatus::analyzed: return tr (Words::analyzed);
        case EntryStatus::warning: return tr (Words::warning);
        case EntryStatus::skipped: return tr (Words::skipped);
        case EntryStatus::processing: return tr (Words::processing);
        case EntryStatus::done: return tr (Words::done);
        case EntryStatus::failed: return tr (Words::failed);
        case EntryStatus::pending:
        default: return tr (Words::pending);
    }
}

juce::String statusLabel (const FileEntry& entry)
{
    return statusLabel (entry.status, entry.isSilentTrack, entry.excluded);
}

juce::String targetLabel (const AppSettings& settings)
{
    const bool lufs = settings.isLufsMode();
    // Adding 0.0 turns a negative zero into "0.0" rather than "-0.0".
    const double target = (double) settings.activeTarget() + 0.0;
    return juce::String (target, 1) + (lufs ? " LUFS" : " RMS");
}
