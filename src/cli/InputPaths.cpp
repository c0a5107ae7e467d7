#include "cli/InputPaths.h"

#include "analysis/FileAnalysis.h"

#include <algorithm>

namespace
{
bool isFileUrl (const juce::String& text)
{
    return text.startsWithIgnoreCase ("file:");
}

bool hasEntryInside (const juce::File& folder, const std::vector<FileEntry>& batch)
{
    return std::any_of (batch.begin(), batch.end(), [&] (const FileEntry& e) { return e.file.isAChildOf (folder); });
}

bool isInBatch (const juce::File& file, const std::vector<FileEntry>& batch)
{
    return std::any_of (batch.begin(), batch.end(), [&] (const FileEntry& e) { return e.file == file; });
}
} // namespace

std::vector<InputPath> resolveInputPaths (const juce::StringArray& typed, const juce::File& workingFolder)
{
    std::vector<InputPath> inputs;
    for (const auto& text : typed)
    {
        InputPath input;
        input.typed = text;
        if (isFileUrl (text))
        {
            // The import resolves the URL itself; the local file only serves the checks here.
            const juce::URL url (text);
            input.forImport = text;
            if (url.isLocalFile())
                input.target = url.getLocalFile();
        }
        else
        {
            input.target = workingFolder.getChildFile (text);
            input.forImport = input.target.getFullPathName();
        }
        input.exists = input.target != juce::File() && input.target.exists();
        input.isFolder = input.exists && input.target.isDirectory();
        inputs.push_back (std::move (input));
    }
    return inputs;
}

juce::StringArray importablePaths (const std::vector<InputPath>& inputs)
{
    juce::StringArray paths;
    for (const auto& input : inputs)
        if (input.exists)
            paths.add (input.forImport);
    return paths;
}

juce::String unusedInputReason (const InputPath& input, const std::vector<FileEntry>& batch)
{
    if (! input.exists)
        return "no such file or folder";
    if (input.isFolder)
        return hasEntryInside (input.target, batch) ? juce::String() : "no mono or stereo audio files Sonalto can read";
    if (isInBatch (input.target, batch))
        return {};
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    if (! isSupportedExtension (formats, input.target.getFileExtension()))
        return "not an audio file Sonalto reads (WAV, AIFF, FLAC, Ogg Vorbis, MP3)";
    const auto check = checkChannels (formats, input.target);
    if (check.failure == ChannelCheckResult::tooManyChannels)
        return {}; // the controller's multichannel notice has told the user
    if (check.failure == ChannelCheckResult::permissionDenied)
        return "permission denied";
    if (check.failure == ChannelCheckResult::notARegularFile)
        return "not a regular file (a pipe, socket or device)";
    return "cannot be read as audio";
}
