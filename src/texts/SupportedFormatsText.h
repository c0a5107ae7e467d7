#pragma once

#include <juce_core/juce_core.h>

/** The formats this platform reads and the channel layouts, for the drop overlay; built in the
    current UI language when called, from any thread. */
juce::String supportedFormatsText();
