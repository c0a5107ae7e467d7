#pragma once

#include "batch/FileEntry.h"
#include "settings/AppSettings.h"

#include <juce_core/juce_core.h>

// Labels built in the current UI language when called; callable from any thread.

/** The status column's label: a silent track, then an excluded entry, override the status;
    a value outside the known statuses reads as pending. */
juce::String statusLabel (EntryStatus status, bool isSilentTrack = false, bool excluded = false);
juce::String statusLabel (const FileEntry& entry);

/** The target the batch is planned for: "-23.0 LUFS" in loudness mode, "-18.0 RMS" otherwise. */
juce::String targetLabel (const AppSettings& settings);
