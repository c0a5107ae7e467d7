#pragma once

#include "analysis/LevelMeasurement.h"
#include "batch/LevelCheck.h"
#include "settings/AppSettings.h"

/**
    Judges a re-measured (rendered or exported) result against the global target, the tolerance and
    the ceiling. The message is built in the current UI language; callable from any thread.
*/
LevelCheck makeLevelCheck (const LevelMeasurement& measurement, const AppSettings& settings);

/** "Off target " and the deviation with one decimal and its sign ("+" at 0 too), then " dB". */
juce::String offTargetText (double deviationDb);
