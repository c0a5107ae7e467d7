#pragma once

// The settings' choices that the compiler checks. Each enumerator's number is the value the settings
// file stores under the setting's key; the file and the page protocol convert at their boundary.

/** What the target level measures: dBFS RMS over the samples above the silence threshold, or
    integrated loudness. */
enum class TargetMode
{
    rms = 0,
    lufs = 1
};

/** Whether each file gets its own gain or every file of a group shares one. */
enum class GainMode
{
    track = 0,
    group = 1
};

/** The file format of the levelled copies. */
enum class ExportFormat
{
    wav = 0,
    flac = 1,
    aiff = 2
};
