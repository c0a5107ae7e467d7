#pragma once

#include "webview/WireFormat.h"

#include <juce_core/juce_core.h>

// How the host reads the fields of the helper's messages, which are UTF-8 byte strings.

/** Field i as text; empty when the message has fewer fields or the field is not valid UTF-8. */
juce::String fieldText (const HelperMessage&, std::size_t i);

/** The paths of a drag or drop message: every field after the drag id that is a text. */
juce::StringArray dragPaths (const HelperMessage&);
