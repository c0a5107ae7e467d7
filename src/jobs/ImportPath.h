#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The local file a "file:" URL names: an empty or "localhost" host, the path percent-decoded as
    UTF-8 ("+" stays a plus), query and fragment dropped. Nothing when the text is no local file URL.
    Pure text work; callable from any thread.
*/
std::optional<juce::File> fileFromFileUrl (const juce::String& text);

/**
    What one dropped or picked path stands for: the path itself when it names an existing file or
    folder, else the local file of a "file:" URL when that exists, else the path as it is.
    Nothing for an empty path or one that is neither absolute nor a URL of an existing file.
*/
std::optional<juce::File> resolveImportPath (const juce::String& text);
