#pragma once

// Settings: the settings record with its defaults, ranges and checked choices, the rules for target values and
// lists (normalisation, built-in targets, detent adoption), and the store that reads and writes the
// per-user settings file. The lowest layer: depends on JUCE only.

#include "settings/AppSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsStore.h"
#include "settings/TargetLists.h"
#include "settings/TargetValues.h"
