#pragma once

#include "batch/LevelFloor.h"
#include "batch/MeasurementFailure.h"
#include "batch/SourceStamp.h"
#include "settings/SettingsChoices.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

/** The measured values and flags of one file: what planning, the jobs and verification consume. */
struct LevelMeasurement
{
    double rmsLinear = 0.0;
    double rmsDbfs = LevelFloor::silenceDb;
    double lufs = LevelFloor::silenceDb;
    double peakLinear = 0.0;     // true peak when measured, else the sample peak
    double peakDb = LevelFloor::silenceDb; // dBTP when true peak was measured, else dBFS
    double samplePeakDb = LevelFloor::silenceDb;
    bool valid = false;
    bool asLufs = false;
    bool lufsApproximate = false; // ungated: shorter than 400 ms
    juce::int64 clippedSamples = 0;
    MeasurementFailure failure = MeasurementFailure::none; // why not valid
    double limiterReductionDb = 0.0; // a render through the limiter: its largest gain reduction
    double limitedShare = 0.0;       // and the share of the time it held peaks down (not the release), 0..1
    double loudnessRangeLu = 0.0;     // LUFS mode: EBU Tech 3342 loudness range, else 0
    double maxMomentaryLufs = LevelFloor::silenceDb; // LUFS mode: loudest 400 ms, else -100
    double maxShortTermLufs = LevelFloor::silenceDb; // LUFS mode: loudest 3 s, else -100
    std::vector<float> waveform; // 512 values in 0..1 when requested
    SourceStamp source;          // the file as it was read

    /** The level planning works with: LUFS in loudness mode, else dBFS RMS. */
    double level() const noexcept { return asLufs ? lufs : rmsDbfs; }

    /** Nothing above the silence threshold or the loudness gates, or a level that is no level. */
    bool silent() const noexcept { return isSilence (failure); }
};

/** How one call of analyzeFile measures. */
struct AnalysisOptions
{
    float silenceThresholdDbfs = -60.0f;
    TargetMode mode = TargetMode::lufs;
    bool measureTruePeak = true;
    double gainLinear = 1.0;
    bool limitPeaks = false;      // after the gain, the true-peak limiter holds this ceiling
    double limitCeilingDb = 0.0;
    bool clampToFullScale = false;
    bool collectWaveform = false;
    const std::atomic<bool>* cancelFlag = nullptr; // checked before each block
    std::function<void()> afterBlock; // called on the reading thread after each block (a job's stage hook)
    SourceStamp expectedSource; // when set, a file that is no longer this one fails as changed
};

/** Result of the channel check made when a file is imported. */
struct ChannelCheckResult
{
    enum Failure
    {
        notARegularFile = 0, // a FIFO, socket or device
        unreadable = 1,   // no reader, or 0 channels
        tooManyChannels = 2,
        permissionDenied = 3,
        notFound = 4
    };

    bool ok = false;
    int channels = 0;
    int failure = notARegularFile;
};
