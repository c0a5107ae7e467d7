#pragma once

#include <juce_core/juce_core.h>

// The rule that forgets an output directory left pointing into the user's Documents or Desktop
// folder. Pure text work on full paths, compared case-sensitively; callable from any thread.

/** The path is the folder itself or lies inside it (folder + separator + ...). An empty folder
    path contains nothing. */
bool isSameOrInsideFolder (const juce::String& path, const juce::String& folder);

/** The output directory is set and lies in (or is) one of the given folders. */
bool isStaleOutputDirectory (const juce::String& outputDirectory, const juce::StringArray& userFolders);

/** The user's Documents and Desktop folders, full paths. */
juce::StringArray userDocumentAndDesktopFolders();
