#pragma once

#include "settings/SettingsChoices.h"

#include <juce_core/juce_core.h>

#include <optional>

/**
    What one `sonalto-cli level` invocation asks for. Every setting is optional: an option left out
    keeps the user's saved value. Values are kept as typed (in dB, or the setting's choice);
    the controller normalises them when they are applied.
*/
struct LevelRequest
{
    std::optional<bool> lufs;             // --lufs / --rms
    std::optional<double> targetDb;       // --target
    std::optional<bool> group;            // --group / --track
    std::optional<double> maxUpDb;        // --max-up
    std::optional<double> maxDownDb;      // --max-down
    std::optional<double> thresholdDbfs;  // --threshold
    std::optional<bool> enforceCeiling;   // --ceiling DB (true) / --no-ceiling (false)
    std::optional<double> ceilingDb;      // --ceiling
    std::optional<bool> limitPeaks;       // --limit / --no-limit
    std::optional<bool> truePeak;         // --true-peak / --sample-peak
    std::optional<ExportFormat> exportFormat; // --format
    std::optional<int> exportBitDepth;    // --bit-depth: AppSettings::bitDepthSource ...
    std::optional<bool> suffix;           // --suffix / --keep-name
    std::optional<bool> keepTags;         // --keep-tags / --no-tags
    std::optional<int> exportVerify;      // --verify: AppSettings::verifyOff ...
    std::optional<juce::String> outputDirectory; // --output, as typed
    std::optional<int> uiLanguage;        // --language: AppSettings::languageEnglish / languageChinese
    bool dryRun = false;
    bool json = false;
    bool help = false;
    juce::StringArray paths;              // files, folders or file URLs, as typed
};

/** The text of `sonalto-cli level --help`. */
extern const char* const levelUsageText;

/** Fills the request from the words after "level". Returns the one-line reason of a usage error,
    or an empty string. Options may be written "--target -23" or "--target=-23"; "--" ends them. */
juce::String parseLevelArguments (const juce::StringArray& args, LevelRequest& request);
