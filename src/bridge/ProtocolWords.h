#pragma once

#include "batch/EntryStatus.h"
#include "batch/MeasurementFailure.h"
#include "controller/JobKind.h"
#include "controller/StatusLevel.h"
#include "settings/SettingsChoices.h"

#include <juce_core/juce_core.h>

// The lower-case words the page protocol uses for the program's enumerations and integer choices.
// A value outside a table gets the table's fallback word, so a stray stored integer never puts an
// unknown word on the wire. Pure functions, callable from any thread.

juce::String entryStatusWord (EntryStatus);   // "pending" … "failed"; other: "pending"
juce::String silenceReasonWord (MeasurementFailure); // "threshold", "absoluteGate", "relativeGate", "noLevel"; other: ""
juce::String statusLevelWord (StatusLevel);   // "busy", "warning", "error"; other: "idle"
juce::String jobKindWord (JobKind);           // "import", "analyze", "preview", "export"; other: "none"
juce::String targetModeWord (TargetMode);     // "rms", "lufs"; other: "rms"
juce::String gainModeWord (GainMode);         // "track", "group"; other: "track"
juce::String exportVerifyWord (int mode);     // 1 "verify", 2 "csv", other "off"
juce::String exportFormatWord (ExportFormat); // "wav", "flac", "aiff"; other: "wav"
juce::String exportBitDepthWord (int depth);  // 1 "16", 2 "24", 3 "32", other "source"
juce::String namingModeWord (int mode);       // 1 "suffix", other "keep"
juce::String uiLanguageWord (int language);   // 1 "en", other "zh"
juce::String uiThemeWord (bool dark);         // "dark" or "light"
