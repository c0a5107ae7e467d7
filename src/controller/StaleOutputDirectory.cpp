#include "controller/StaleOutputDirectory.h"

bool isSameOrInsideFolder (const juce::String& path, const juce::String& folder)
{
    if (folder.isEmpty())
        return false;
    return path == folder || path.startsWith (folder + juce::File::getSeparatorString());
}

bool isStaleOutputDirectory (const juce::String& outputDirectory, const juce::StringArray& userFolders)
{
    if (outputDirectory.isEmpty())
        return false;
    for (const auto& folder : userFolders)
        if (isSameOrInsideFolder (outputDirectory, folder))
            return true;
    return false;
}

juce::StringArray userDocumentAndDesktopFolders()
{
    return { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName(),
             juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName() };
}
