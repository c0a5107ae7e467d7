#pragma once

#include <juce_core/juce_core.h>

// Release version texts: "v1.2", "1.2.0" and "1.2.0-beta.1" all name version 1.2.0. Pure functions.

/** Trimmed, with every leading "v" or "V" (and the blanks after it) dropped. */
juce::String normaliseVersion (const juce::String& version);

/**
    -1, 0 or 1 as a is older than, equal to or newer than b, by major, minor and patch. Each part is
    read like C atoi (leading digits, else 0); missing parts count 0, parts after the third are ignored.
*/
int compareVersions (const juce::String& a, const juce::String& b);
