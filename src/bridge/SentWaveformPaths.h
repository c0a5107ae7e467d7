#pragma once

#include "bridge/WaveformFilter.h"

#include <juce_core/juce_core.h>

/**
    Which waveform the page holds for each entry position: element i is the full path of the file
    whose waveform was last sent as entry i, or empty. Waveforms are large and rarely change, so
    the state documents of appStateChanged send each one once per position; a clear (the batch
    emptied, or an import into an empty batch) makes every one go out again.
    Message thread only; the filter runs inside the controller lock and needs no lock of its own.
*/
class SentWaveformPaths
{
public:
    /** The filter for the appStateChanged documents: answers false for an entry without a
        waveform or whose path is already recorded at its index, else records the path and
        answers true. The filter refers to this object, which must outlive its use. */
    WaveformFilter filter();

    /** The filter's decision for one entry (records the path when it answers true). */
    bool shouldSend (int index, const FileEntry& entry);

    /** Notes that the entry's waveform went out at that index (entryAnalyzed sends it always,
        with or without peaks). A negative index is ignored. */
    void recordSent (int index, const FileEntry& entry);

    void clear() { paths.clear(); }

    /** The recorded paths, indexed by entry position. */
    const juce::StringArray& recorded() const noexcept { return paths; }

private:
    void store (int index, const juce::String& path);

    juce::StringArray paths;
};
