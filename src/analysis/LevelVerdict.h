#pragma once

#include "analysis/LevelMeasurement.h"
#include "batch/LevelCheck.h"
#include "settings/AppSettings.h"

/**
    Judges a re-measured (rendered or exported) result against the global target, the tolerance and
    the ceiling. The message is built in the current UI language; callable from any thread.
*/
LevelCheck makeLevelCheck (const LevelMeasurement& measurement, const AppSettings& settings);

/** Puts the plan's reason for a gain short of the target ("gain clamped", "pulled back to the peak
    ceiling") beside the deviation of a check that missed, so that the miss keeps its cause. */
void addPlanReason (LevelCheck& check, const juce::String& planReason);

/** "Off target " and the deviation with one decimal and its sign ("+" at 0 too), then " dB". */
juce::String offTargetText (double deviationDb);

/** "Limited by " and the limiter's largest reduction with one decimal, then " dB". */
juce::String limitedByText (double reductionDb);
