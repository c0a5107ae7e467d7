#pragma once

#include <juce_core/juce_core.h>

/** One release as the release service describes it. */
struct UpdateInfo
{
    juce::String version;      ///< normalised: no leading "v"
    juce::String releaseNotes; ///< plain text, at most 600 characters plus "..."
    juce::String downloadUrl;  ///< an accepted download address, or the product page, or empty
};
