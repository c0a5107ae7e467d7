#pragma once

#include <juce_core/juce_core.h>

// The switch for automated UI tests: with SONALTO_TEST_MODE set, alerts become lines of a log file.
// Callable from any thread; the log is appended by the message thread only.

/** SONALTO_TEST_MODE is "1", or "true" or "yes" in any case. Read at every call. */
bool isTestMode();

/** The value rule of isTestMode, for a given text. */
bool isTestModeValue (const juce::String& value);

/** The test log the alerts are written to. */
juce::File testLogFile();

/** Appends the current time in milliseconds since the epoch, a space, the text and a line end to
    the test log, every "\n" written as "\r\n". Returns false when the file cannot be written. */
bool appendTestLog (const juce::String& text);
