#pragma once

#include <juce_core/juce_core.h>

/** Runs xdotool with these arguments against the test display; true when it succeeded. Any thread. */
bool xdotool (const juce::StringArray& args);
