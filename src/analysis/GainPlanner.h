#pragma once

#include "analysis/GainPlan.h"
#include "analysis/LevelMeasurement.h"
#include "batch/FileEntry.h"
#include "settings/AppSettings.h"

#include <vector>

// Gain planning: turns measured levels into the gains the export applies and sets each entry's
// status and message. Pure functions over copies of the batch and a settings snapshot: called on
// the runner's threads during jobs and on the message thread for a re-plan; never on the live batch.
// Messages are built in the current UI language.

/** Whether planAll plans this entry: measured in the current mode with a valid level, and not
    silent, pending or failed. Entries measured in the other mode keep their old plan. */
bool isPlannable (const FileEntry& entry, const AppSettings& settings);

/** Whether the analysis measures this entry: pending, or failed in its last measurement (no level),
    and not silent. */
bool awaitsMeasurement (const FileEntry& entry);

/** Stores one analysis result into a pending entry, with a provisional per-track plan in track mode
    (without the user offset) and no gain yet in group mode; planAll completes it. A silent file is
    skipped; any other failed measurement leaves the entry failed with its reason, no level and no gain. */
void applyMeasurement (FileEntry& entry, const LevelMeasurement& measurement, const AppSettings& settings,
                       const juce::String& label);

/** Re-plans every plannable entry of a batch copy, per track or per group. Linear in the batch size. */
void planAll (std::vector<FileEntry>& entries, const AppSettings& settings);

/** The maximum gain up and down and, when enforced, the peak ceiling applied to one wanted gain. */
GainPlan computeGainPlan (double wantedGainDb, double peakLinear, const AppSettings& settings);

/** Stores a plan into an entry: gain, predicted peak, status, message and label; checks reset. */
void applyPlan (FileEntry& entry, const GainPlan& plan, const juce::String& label);
