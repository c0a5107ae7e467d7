#pragma once

#include "settings/AppSettings.h"

#include <span>

// The text form of the target lists in the settings file ("-24.0,-23.0,-18.0") and the repair that
// keeps the active target among its mode's detent slots. Pure functions: callable from any thread.

/** Reads a comma-separated list of detent slots: each item normalised, near-duplicates dropped,
    the first three kept, missing slots filled from the defaults that are not taken yet.
    An item that is not a number reads as 0. */
std::array<float, 3> readDetentSlots (const juce::String& text, const std::array<float, 3>& defaults);

/** Reads a comma-separated list of custom targets of a mode: each item normalised, built-in targets
    and near-duplicates dropped, reading stopped at 16 values, the result sorted descending. */
std::vector<float> readCustomTargets (const juce::String& text, TargetMode mode);

/** The values with one decimal each, joined by ",". */
juce::String formatTargetList (std::span<const float> values);

/** Puts the active target into the detent slots when it matches none of them: into slot 2 in RMS
    mode, slot 1 in LUFS mode (the slot of each mode's default target). */
void adoptAsDetent (AppSettings& settings);
