#pragma once

// Measurement: loudness, RMS level, sample and true peak and the waveform overview of one file.
// Depends on JUCE's audio formats only; knows nothing of the batch, the jobs or the page.
// Every function and meter here is used from one worker thread at a time.

#include "analysis/Decibels.h"
#include "analysis/FileAnalysis.h"
#include "analysis/LevelMeasurement.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/SampleLevelStats.h"
#include "analysis/TruePeakMeter.h"
