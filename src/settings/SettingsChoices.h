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
