#pragma once

#include "settings/AppSettings.h"

#include <juce_core/juce_core.h>

/**
    The page's view of the settings: every setting except the dither switch and the folder bookmark,
    single-precision levels widened to double (the page reads the stored float, not the typed
    decimal), choices as words. darkTheme is the effective theme (AppController::isDarkTheme: the
    system's mode when following it, else the stored one); the stored uiTheme is not read here.
    Message thread (pure).
*/
juce::var makeSettingsObject (const AppSettings& settings, bool darkTheme);
