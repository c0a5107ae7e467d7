#pragma once

// Measurement: loudness, RMS level, sample and true peak and the waveform overview of one file.
// Levelling: the gain plan of every entry, its status and the verdict on a re-measured result.
// Depends on JUCE's audio formats, the settings record and the batch records and their words (batch/, texts/);
// knows nothing of the controller, the jobs or the page.
// Every function and meter here is used from one worker thread at a time.

#include "analysis/Decibels.h"
#include "analysis/FileAnalysis.h"
#include "analysis/GainPlan.h"
#include "analysis/GainPlanner.h"
#include "analysis/LevelMeasurement.h"
#include "analysis/LevelVerdict.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/PeakLimiter.h"
#include "analysis/SampleLevelStats.h"
#include "analysis/SourceInputStream.h"
#include "analysis/SourceReader.h"
#include "analysis/TruePeakInterpolator.h"
#include "analysis/TruePeakMeter.h"
