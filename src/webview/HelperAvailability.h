#pragma once

#include <juce_core/juce_core.h>

/** Whether the web view helper can run here. Any thread. */
namespace HelperAvailability
{
/**
    True when the executable exists, may be run, and starts with its libraries (the WebKitGTK
    runtime among them): it is run once with --probe, which exits at once after loading. The
    answer is remembered per executable for the life of the process.
*/
bool canRun (const juce::File& helper);
} // namespace HelperAvailability
