#include "app/CommandLinePaths.h"

juce::StringArray commandLinePaths (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::StringArray paths;
    for (const auto& argument : arguments)
    {
        if (argument.isEmpty() || argument.startsWithChar ('-'))
            continue;
        if (argument.startsWithIgnoreCase ("file:") || juce::File::isAbsolutePath (argument))
            paths.add (argument);
        else
            paths.add (workingFolder.getChildFile (argument).getFullPathName());
    }
    return paths;
}
