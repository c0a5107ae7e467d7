#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The notice about files refused for having more than two channels. Texts are built in the current
// UI language; callable from any thread.

/** The refused files: full path and channel count, in import order. */
using MultichannelFiles = std::vector<std::pair<juce::String, int>>;

/** The alert's title. */
juce::String multichannelAlertTitle();

/** The summary, a blank line, the hint, then one line per file (name and channel count) for the
    first eight files and "\n..." when there are more. */
juce::String multichannelAlertMessage (const MultichannelFiles& files);
