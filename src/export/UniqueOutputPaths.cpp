#include "export/UniqueOutputPaths.h"

juce::String UniqueOutputPaths::keyOf (const juce::File& path)
{
    return path.getFullPathName().toLowerCase();
}

void UniqueOutputPaths::reserve (const juce::File& path)
{
    taken.insert (keyOf (path));
}

bool UniqueOutputPaths::isTaken (const juce::File& path) const
{
    return taken.count (keyOf (path)) > 0;
}

juce::File UniqueOutputPaths::makeUnique (const juce::File& path)
{
    auto result = path;
    const auto base = path.getFileNameWithoutExtension();
    const auto extension = path.getFileExtension(); // with its dot, or empty
    // Numbers go on past 9999 rather than give a taken path back: the set is finite, so this ends.
    for (int n = 2; isTaken (result); ++n)
        result = path.getSiblingFile (base + "_" + juce::String (n) + extension);
    reserve (result);
    return result;
}
