#pragma once

#include "batch/FileEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

/** One path from the command line and what it names. */
struct InputPath
{
    juce::String typed;    // as given
    juce::String forImport; // what the import gets: an absolute path, or a file URL unchanged
    juce::File target;     // the file or folder it names (a URL's local file)
    bool exists = false;
    bool isFolder = false;
};

/** Resolves every typed path against the working folder; file:// URLs name their local file. */
std::vector<InputPath> resolveInputPaths (const juce::StringArray& typed, const juce::File& workingFolder);

/** What the import gets: every existing input, in the given order. */
juce::StringArray importablePaths (const std::vector<InputPath>& inputs);

/**
    The reason an existing input gave the batch nothing, or an empty string: a file that is not in
    the batch (unless a reader refuses it for having more than two channels, which the controller
    reports itself), a folder with no entry inside. Reads the file's header; any thread.
*/
juce::String unusedInputReason (const InputPath& input, const std::vector<FileEntry>& batch);
