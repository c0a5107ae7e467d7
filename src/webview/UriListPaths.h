#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/**
    The local file paths in a text/uri-list another program offers in a drop: its file: URLs read
    as an import reads them (fileFromFileUrl: percent-decoded, "+" kept, another host's file
    skipped), other lines and comments passed over. Nothing at all when the bytes are not strict
    UTF-8 (isStrictUtf8), since any X client may send them. Any thread.
*/
juce::StringArray pathsFromUriList (const char* bytes, std::size_t size);
