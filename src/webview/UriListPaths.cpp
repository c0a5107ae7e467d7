#include "webview/UriListPaths.h"

#include "jobs/ImportPath.h"
#include "settings/Utf8Text.h"

juce::StringArray pathsFromUriList (const char* bytes, std::size_t size)
{
    juce::StringArray paths;
    if (! isStrictUtf8 (bytes, size))
        return paths;

    for (auto line : juce::StringArray::fromLines (juce::String::fromUTF8 (bytes, (int) size)))
    {
        line = line.trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        if (const auto file = fileFromFileUrl (line))
            paths.add (file->getFullPathName());
    }
    return paths;
}
