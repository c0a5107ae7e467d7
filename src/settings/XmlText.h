#pragma once

#include <cstddef>

/**
    Whether JUCE's XML reader (7.0.5) may be given this text: not invalid UTF-8, which it walks past
    the end of its text; no malformed numeric character reference, past which it steps; and no
    processing instruction after the declaration, which inside an element followed by text makes
    it loop for ever (the settings file and the XML chunks of audio files never need one). Any
    thread.
*/
bool isReadableAsXmlText (const char* data, size_t size);
