#pragma once

#include "update/UpdatePromptTarget.h"

#include <juce_core/juce_core.h>

/**
    The page as the bridge reaches it: events, scripts and the page's visibility, implemented by the
    web view host over its web view. The bridge keeps only a weak reference, so a page that goes
    away (the host destroyed its web view) simply stops receiving. Message thread only.
*/
class BridgePage : public UpdatePromptTarget
{
public:
    ~BridgePage() override { masterReference.clear(); }

    /** Sends each payload as an event of this name, in order; a page that can deliver them in one
        go (one script for the lot) does so. Dropped, like single events, when not visible. */
    virtual void emitEventsIfBrowserIsVisible (const juce::String& eventId, const juce::Array<juce::var>& payloads)
    {
        for (const auto& payload : payloads)
            emitEventIfBrowserIsVisible (eventId, payload);
    }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (BridgePage)
};
