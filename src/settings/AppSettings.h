#pragma once

#include "settings/SettingsChoices.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/**
    Every persisted user setting with its default. A plain value: the controller holds the live copy
    (message thread, under its lock) and every job works on a snapshot of its own.
    Choices keep the stored integer's meaning: for each, only the listed values count.
*/
struct AppSettings
{
    // Target levels and the target control's quick picks, in dB.
    static constexpr float minTargetDb = -60.0f;
    static constexpr float maxTargetDb = 0.0f;
    static constexpr float targetStepDb = 0.5f;
    static constexpr float nonFiniteTargetDb = -18.0f; // what a NaN or infinite target becomes
    static constexpr float sameValueToleranceDb = 0.001f; // two targets this close are one
    static constexpr int maxCustomTargets = 16;
    static constexpr std::array<float, 3> defaultDetentSlotsRms { -23.0f, -20.0f, -18.0f };
    static constexpr std::array<float, 3> defaultDetentSlotsLufs { -24.0f, -23.0f, -18.0f };
    static constexpr std::array<float, 6> builtInTargetsRms { -12.0f, -14.0f, -16.0f, -18.0f, -20.0f, -23.0f };
    static constexpr std::array<float, 6> builtInTargetsLufs { -14.0f, -16.0f, -18.0f, -23.0f, -24.0f, -27.0f };
    // The detent slot that holds each mode's default target: the one a foreign target replaces.
    static constexpr int adoptedDetentSlotRms = 2;
    static constexpr int adoptedDetentSlotLufs = 1;

    // Ranges of the other settings that have one.
    static constexpr float minMaxGainUpDb = 0.0f;
    static constexpr float maxMaxGainUpDb = 48.0f;
    static constexpr float minPeakCeilingDb = -12.0f;
    static constexpr float maxPeakCeilingDb = 0.0f;
    static constexpr int maxExportVerify = 2;
    static constexpr int maxExportBitDepth = 3;

    // Values of the integer choices.
    static constexpr int namingKeep = 0, namingSuffix = 1;
    static constexpr int verifyOff = 0, verifyMeasure = 1, verifyCsv = 2;
    static constexpr int bitDepthSource = 0, bitDepth16 = 1, bitDepth24 = 2, bitDepth32 = 3;
    static constexpr int themeLight = 0, themeDark = 1;
    static constexpr int languageChinese = 0, languageEnglish = 1;

    /** Whether renders run the true-peak limiter: only with the ceiling enforced and the limiter on. */
    bool limitsPeaks() const noexcept { return enforcePeakCeiling && limitPeaks; }

    TargetMode targetMode = TargetMode::rms;
    float targetRmsDbfs = -18.0f;
    float targetLufs = -23.0f;
    std::array<float, 3> detentSlotsRms = defaultDetentSlotsRms;
    std::array<float, 3> detentSlotsLufs = defaultDetentSlotsLufs;
    std::vector<float> customTargetsRms;      // at most 16, no built-in value, sorted descending
    std::vector<float> customTargetsLufs;     // same rules
    float maxGainUpDb = 24.0f;                // 0..48
    float maxGainDownDb = 24.0f;              // largest attenuation, a positive number
    float silenceThresholdDbfs = -60.0f;
    int namingMode = namingKeep;              // 1 = add the levelled suffix, else keep the name
    bool useTruePeakForWarning = true;
    bool enforcePeakCeiling = true;
    float peakCeilingDb = -1.0f;              // -12..0, dBTP or dBFS after useTruePeakForWarning
    bool limitPeaks = false;                  // reach the target and hold the ceiling with the limiter
    bool ditherOnExport = true;
    bool keepTags = true;                     // levelled copies carry the source's tags and pictures
    float processedToleranceDb = 0.5f;        // of the "on target" verdict, not negative
    GainMode gainMode = GainMode::track;
    int exportVerify = verifyCsv;             // 0..2
    ExportFormat exportFormat = ExportFormat::wav;
    int exportBitDepth = bitDepthSource;      // 0..3
    juce::String outputDirectory;             // empty = not chosen
    juce::String outputDirectoryBookmark;     // opaque, stored and restored unchanged
    int uiTheme = themeLight;                 // 1 = dark, else light
    bool followSystemTheme = true;
    int uiLanguage = languageChinese;         // 1 = English, else Chinese

    bool isLufsMode() const noexcept { return targetMode == TargetMode::lufs; }

    /** The target of the current mode: targetLufs in loudness mode, else targetRmsDbfs. */
    float activeTarget() const noexcept { return isLufsMode() ? targetLufs : targetRmsDbfs; }

    bool operator== (const AppSettings&) const = default;
};
