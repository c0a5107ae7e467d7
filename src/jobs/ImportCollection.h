#pragma once

#include "jobs/ImportResult.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

/**
    Turns dropped or picked paths (files, folders, "file:" URLs) into new batch entries.
    Folders are walked depth first, each folder's items by name (natural order, ignoring case, as
    file managers list them), hidden files included; symbolic-link sub-folders and the export's own output folders are passed over. Only mono and stereo files
    with an extension the registered formats claim become entries; files with three or more
    channels are listed in multichannelFiles. Every file with such an extension that is not taken
    (unreadable, permission denied, not a regular file, too many channels) and every folder passed
    over by the export-folder rule is listed in passedOver with its reason; paths that name nothing
    are not collected.

    Runs on the runner's thread with a format manager of its own (basic formats registered).
    Both flags are only read, before every path, every item of a walk and every file's check;
    either set stops the collection early and returns what was collected so far. beforeEachFile,
    when given, is called before a file is opened for its check. Never throws.
*/
ImportResult collectImport (juce::AudioFormatManager& formats,
                            const juce::StringArray& paths,
                            const std::atomic<bool>& cancelFlag,
                            const std::atomic<bool>& exitFlag,
                            const std::function<void()>& beforeEachFile = {});

/**
    The group of a file found in a folder walk: its relative path with forward slashes, cut before
    the last "/"; "" when it lies directly in the base folder.
*/
juce::String groupKeyForRelativePath (const juce::String& relativePath);
