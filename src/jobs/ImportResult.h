#pragma once

#include "batch/FileEntry.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/**
    The outcome of one import collection, handed to the controller unchanged.
    Each entry has its file, relative path and group key set and every other field at its default.
*/
struct ImportResult
{
    std::vector<FileEntry> entries;                              // in collection order
    std::vector<std::pair<juce::String, int>> multichannelFiles; // refused: path and channel count (3 or more)
    juce::String rootFolder;                                     // first folder given, or parent of the first file; "" if none
    int acceptedCount = 0;                                       // the number of entries collected
};
