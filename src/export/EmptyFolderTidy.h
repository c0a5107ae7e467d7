#pragma once

#include <juce_core/juce_core.h>

#include <set>

/**
    Remembers which folders exist at and below a folder before a run writes there, so that the
    folders the run made and left empty (after a cancel, a failure, or a batch with nothing to write)
    can be removed again. Folders that were there before, and anything holding a file, stay.
    Used on one thread at a time (the export job's runner thread, the command line's message thread).
*/
class EmptyFolderTidy
{
public:
    explicit EmptyFolderTidy (const juce::File& folder);

    /** The missing folders on the way to a folder (itself included), deepest first: what creating
        it makes. */
    static juce::Array<juce::File> missingFoldersUpTo (const juce::File& folder);

    /** Removes those of the folders (deepest first) that are empty; returns how many. */
    static int removeEmpty (const juce::Array<juce::File>& deepestFirst);

    /** Removes, deepest first, the empty folders made since construction; returns how many. */
    int removeEmptyNewFolders() const;

private:
    juce::File top;
    juce::Array<juce::File> missingAbove; // made on the way to top, removed after it when empty
    std::set<juce::String> existing;
};
