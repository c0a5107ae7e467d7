#include "update/ApplicationVersion.h"

#include <juce_events/juce_events.h>
#include <sonalto/BuildSettings.h>

juce::String runningApplicationVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();
    return {};
}

juce::String currentApplicationVersion()
{
    const auto version = runningApplicationVersion();
    return version.isNotEmpty() ? version : juce::String (sonalto::build::version);
}
