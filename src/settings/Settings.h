#pragma once

// Settings: the settings record with its defaults, ranges and checked choices, the rules for target values and
// lists (normalisation, built-in targets, detent adoption), and the store that reads and writes the
// per-user settings file, and the text checks every reader of outside bytes shares (strict UTF-8,
// text JUCE's XML reader may see). The lowest layer: depends on JUCE only.

#include "settings/AppSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsStore.h"
#include "settings/TargetLists.h"
#include "settings/TargetValues.h"
#include "settings/Utf8Text.h"
#include "settings/XmlText.h"
