#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>

/**
    The paths one export has taken, as lower-case keys so that outputs stay apart on
    case-insensitive volumes too. The batch's source files are reserved before any output is
    planned, so no export ever writes onto a source. Used by the runner thread while it plans an
    export; not shared between threads.
*/
class UniqueOutputPaths
{
public:
    /** Marks a path as taken without planning it. */
    void reserve (const juce::File& path);

    /** The path itself when its key is free, else base + "_" + n + "." + extension in the same folder
        for the first free n from 2 on; the result is taken from then on. */
    juce::File makeUnique (const juce::File& path);

    bool isTaken (const juce::File& path) const;

private:
    static juce::String keyOf (const juce::File& path);

    std::unordered_set<juce::String> taken;
};
