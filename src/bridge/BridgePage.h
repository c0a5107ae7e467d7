#pragma once

#include "bridge/PageJsonWriter.h"
#include "update/UpdatePromptTarget.h"

#include <juce_core/juce_core.h>

#include <string>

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

    /**
        An event whose payload writes itself as JSON (the state documents, written straight from the
        batch: megabytes with 5 000 entries); the page receives what the var form would give it.
        The web view writes it straight into its script, and only while it shows the page, so a
        document it would drop is not built. This fallback writes the text and reads it back.
    */
    virtual void emitWrittenEventIfBrowserIsVisible (const juce::String& eventId, const PageJsonPayload& writePayload)
    {
        std::string json;
        PageJsonWriter writer (json);
        writePayload (writer);
        emitEventIfBrowserIsVisible (eventId, juce::JSON::parse (juce::String::fromUTF8 (json.data(), (int) json.size())));
    }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (BridgePage)
};
