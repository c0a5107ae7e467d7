#pragma once

#include <juce_core/juce_core.h>

/**
    The paths the program was started with (`sonalto PATH...`, as a file manager passes them),
    absolute, relative ones taken from the working folder; "file:" URLs are kept as they are for the
    import to read. Words that start with "-" are no paths and are left out. Pure.
*/
juce::StringArray commandLinePaths (const juce::StringArray& arguments, const juce::File& workingFolder);
