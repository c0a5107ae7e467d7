#pragma once

#include "batch/EntryStatus.h"
#include "batch/LevelCheck.h"
#include "batch/LevelFloor.h"
#include "batch/MeasurementFailure.h"
#include "batch/SourceStamp.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    One file of the batch. A plain value: jobs work on copies and hand them back; the live batch
    is changed on the message thread only.
*/
struct FileEntry
{
    juce::File file;                     // the source file, full path
    juce::String relativePath;           // the path shown to the user
    juce::String groupKey;               // equal keys form one group in group gain mode
    double groupLevelDb = LevelFloor::silenceDb;        // level of the entry's group, written by the planner
    double userOffsetDb = 0.0;           // per-entry offset added to the planned gain, -24..+24 dB
    bool excluded = false;               // the user excluded the entry from levelling
    double measuredLevelDb = LevelFloor::silenceDb; // LUFS or dBFS RMS; none unless hasLevel()
    bool measuredAsLufs = false;
    bool measuredLufsApproximate = false; // shorter than 400 ms, measured ungated
    double measuredPeakDb = LevelFloor::silenceDb;    // true peak or sample peak
    double appliedGainDb = 0.0;          // planned gain
    double predictedPeakDb = LevelFloor::silenceDb;    // peak after the planned gain
    juce::String planReason;             // why the planned gain falls short ("gain clamped", ...), else ""
    LevelCheck processed;                // the preview-process render of this entry
    LevelCheck exported;                 // re-measurement of the exported file
    juce::String outputPath;             // full path of the exported file
    EntryStatus status = EntryStatus::pending;
    juce::String statusMessage;          // already in the UI language
    bool isSilentTrack = false;          // nothing to level: see silenceReason
    MeasurementFailure silenceReason = MeasurementFailure::none; // what made a silent track silent, else none
    juce::String targetLabel;            // the target the entry was planned for, e.g. "-23.0 LUFS"
    std::vector<float> waveformPeaks;    // overview copied from the measurement, 0..1
    SourceStamp measuredSource;          // the source as it was measured: a later change fails the entry
    double loudnessRangeLu = 0.0;        // loudness mode: EBU Tech 3342 range, else 0
    double maxMomentaryLufs = LevelFloor::silenceDb;    // loudness mode: loudest 400 ms, else -100
    double maxShortTermLufs = LevelFloor::silenceDb;    // loudness mode: loudest 3 s, else -100

    /** Puts both checks into their reset state and forgets the exported file. */
    void resetChecks()
    {
        processed = {};
        exported = {};
        outputPath.clear();
    }
};

/** The one candidate rule: the preview process renders and the export writes an entry that is
    analyzed or warning (measured and planned). The runner picks its per-file work by it, the export
    plans paths by it, and the page offers its process command by the same rule. */
inline bool isExportCandidate (const FileEntry& entry) noexcept
{
    return entry.status == EntryStatus::analyzed || entry.status == EntryStatus::warning;
}
