#pragma once

#include <juce_core/juce_core.h>

// Release version texts: "v1.2" and "1.2.0" name version 1.2.0; "1.2.0-beta.1" is a pre-release of it.
// Pure functions.

/** Trimmed, with every leading "v" or "V" (and the blanks after it) dropped. */
juce::String normaliseVersion (const juce::String& version);

/**
    -1, 0 or 1 as a is older than, equal to or newer than b, by major, minor and patch. Each part is
    read like C atoi (leading digits, else 0); missing parts count 0, parts after the third are ignored.
    Then a pre-release (the text after "-") orders before its release, and two pre-releases by their
    dot-separated identifiers (numbers by value, before words); build text after "+" is ignored.
*/
int compareVersions (const juce::String& a, const juce::String& b);
