#pragma once

#include "batch/LevelFloor.h"

#include <juce_core/juce_core.h>

/**
    The verdict on one rendered or exported result, judged against the target.
    A default-constructed check is the reset state: no valid measurement, nothing flagged.
*/
struct LevelCheck
{
    bool ok = false;           // the check holds a valid measurement
    double levelDb = LevelFloor::silenceDb;
    bool asLufs = false;
    double peakDb = LevelFloor::silenceDb;
    double deviationDb = 0.0;  // level minus target
    bool withinTolerance = false;
    bool overCeiling = false;
    bool clipped = false;
    juce::String message;
    double limiterReductionDb = 0.0; // the limiter's largest gain reduction in the render, dB
    double limitedShare = 0.0;       // the share of the render's time it was holding peaks down, 0..1
};
