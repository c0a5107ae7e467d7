#pragma once

#include "batch/FileEntry.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** A file or folder the import found and did not take, with why, in the UI language. */
struct PassedOverFile
{
    enum class Kind
    {
        unreadable,   // cannot be read as audio: a failure of that file
        multichannel, // more than two channels, refused with its notice
        exportFolder  // a folder named by the export-folder rule, passed over on purpose
    };

    juce::String path;
    juce::String reason;
    Kind kind = Kind::unreadable;

    bool operator== (const PassedOverFile&) const = default;
};

/**
    The outcome of one import collection, handed to the controller unchanged.
    Each entry has its file, relative path and group key set and every other field at its default.
*/
struct ImportResult
{
    std::vector<FileEntry> entries;                              // in collection order
    std::vector<std::pair<juce::String, int>> multichannelFiles; // refused: path and channel count (3 or more)
    std::vector<PassedOverFile> passedOver;                      // every file not taken but named like audio, and
                                                                 // export-named folders, in collection order
    juce::String rootFolder;                                     // first folder given, or parent of the first file; "" if none
    int acceptedCount = 0;                                       // the number of entries collected
};
