#pragma once

#include "settings/AppSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// How the settings record maps onto the keys of the settings file. Pure conversions on a property
// set the caller owns; callable from any thread.

/** Every key with its default when absent or unusable (not a number, not finite), then the
    normalisations: integer choices pulled into range, target lists rebuilt, the active target
    adopted as a detent slot. */
AppSettings readSettings (const juce::PropertySet& properties);

/** Sets every key in the file's order; a key whose text is unchanged leaves the set unchanged. */
void writeSettings (const AppSettings& settings, juce::PropertySet& properties);
