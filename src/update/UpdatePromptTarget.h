#pragma once

#include <juce_core/juce_core.h>

/**
    The page, as the update prompt reaches it: the web view host implements this.
    Both calls are made on the message thread and return at once.
*/
class UpdatePromptTarget
{
public:
    virtual ~UpdatePromptTarget() = default;

    /** Sends an event to the page; dropped by the web view when it is not visible. */
    virtual void emitEventIfBrowserIsVisible (const juce::String& eventId, const juce::var& payload) = 0;

    /** Runs a script in the page without waiting for its result. */
    virtual void evaluateJavascript (const juce::String& script) = 0;
};
