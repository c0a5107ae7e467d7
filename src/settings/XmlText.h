#pragma once

#include <cstddef>

/**
    Whether JUCE's XML reader (7.0.5) may be given this text: not invalid UTF-8, which it walks past
    the end of its text; no malformed numeric character reference, past which it steps; no entity
    reference whose name begins with '<', which it reads again as XML past the end of a temporary
    string, and no document type, whose entities could expand to such a text; and no processing
    instruction after the declaration, which inside an element followed by text makes it loop for
    ever (the settings file and the XML chunks of audio files never need one). Any thread.
*/
bool isReadableAsXmlText (const char* data, size_t size);
