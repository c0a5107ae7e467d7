#pragma once

#include "batch/LevelFloor.h"

#include <juce_core/juce_core.h>

/** The plan of one entry: the gain that brings it to the target within the limits and the ceiling. */
struct GainPlan
{
    double gainLinear = 1.0;
    double gainDb = 0.0;             // becomes the entry's appliedGainDb
    double predictedPeakDb = LevelFloor::silenceDb; // the peak after the gain
    bool clamped = false;            // limited by the maximum gain up or down
    bool pulledBack = false;         // lowered to respect the peak ceiling
    double pullBackDb = 0.0;         // how far it was lowered (per-track plans only)
    bool warning = false;            // clamped, pulled back, or over the ceiling
    juce::String message;            // the warning texts, joined by the full-width comma
};
