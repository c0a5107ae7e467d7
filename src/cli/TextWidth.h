#pragma once

#include <juce_core/juce_core.h>

// Terminal columns of text: East Asian wide and full-width characters take two columns, so that
// tables with Chinese texts stay aligned. Pure functions, any thread.

/** The columns the text takes on a terminal. */
int displayWidth (const juce::String& text);

/** The text cut to at most the given columns. */
juce::String cutToWidth (const juce::String& text, int columns);
