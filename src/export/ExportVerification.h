#pragma once

#include "analysis/PeakLimiter.h"
#include "batch/FileEntry.h"
#include "batch/LevelCheck.h"
#include "settings/AppSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

// Measuring exported files again, and when the export report is due. Blocking measurement runs on
// the export job's pool threads with a format manager that does not change meanwhile; the
// decisions are pure and callable from any thread.

/** exportVerify is not "off". */
bool verifiesExports (const AppSettings& settings);

/** exportVerify is "csv" (2, or a stored 3 or 4). */
bool writesExportReport (const AppSettings& settings);

/** Measures a written file (the settings' threshold, mode and true-peak flag, gain 1, clamped, no
    waveform) and judges it against the target, with what the limiter did while the file was
    written. A set cancel flag stops the measurement at its next block (a failed check). */
LevelCheck verifyExportedFile (juce::AudioFormatManager& formats, const juce::File& file, const AppSettings& settings,
                               const PeakLimiterStats& limiter = {}, const std::atomic<bool>* cancelFlag = nullptr);

/**
    The verification step after a successful write of the entry to its outputPath: unless
    verification is off or the export was cancelled, before or (with the cancel flag) during the
    measurement (then `exported` is reset), stores the result as `exported`. The status message becomes the `exported` message when that check is ok, else
    the `processed` message.
*/
void verifyExportedEntry (juce::AudioFormatManager& formats, FileEntry& entry, const AppSettings& settings, bool cancelled,
                          const PeakLimiterStats& limiter = {}, const std::atomic<bool>* cancelFlag = nullptr);

/** Whether an export that ended so writes a report: not cancelled, "csv", and at least one entry
    done with an output path. */
bool shouldWriteExportReport (const std::vector<FileEntry>& entries, const AppSettings& settings, bool cancelled);

/** The folder the report goes into: the output directory when set, else the batch's root folder. */
juce::File exportReportFolder (const AppSettings& settings, const juce::String& batchRoot);
