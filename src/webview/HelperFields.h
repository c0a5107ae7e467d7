#pragma once

#include "webview/WireFormat.h"

#include <juce_core/juce_core.h>

// How the host reads the fields of the helper's messages, which are UTF-8 byte strings.

/** Field i as text; empty when the message has fewer fields or the field is not valid UTF-8. */
juce::String fieldText (const HelperMessage&, std::size_t i);

/** The same, by the field's name. */
template <helper_message_detail::WireField Field>
juce::String fieldText (const HelperMessage& m, Field f)
{
    return fieldText (m, static_cast<std::size_t> (f));
}

/** The paths of a drag or drop message: every field after the drag id that is a text. */
juce::StringArray dragPaths (const HelperMessage&);
