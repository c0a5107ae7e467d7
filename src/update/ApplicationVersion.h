#pragma once

#include <juce_core/juce_core.h>

/** The running application object's version; empty when there is no application object (tests, tools). */
juce::String runningApplicationVersion();

/** The version update checks compare against: the running application's, else this build's ("0.8.3"). */
juce::String currentApplicationVersion();
