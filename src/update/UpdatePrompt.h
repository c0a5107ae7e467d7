#pragma once

#include "update/UpdateCheckResult.h"
#include "update/UpdatePromptTarget.h"

#include <optional>

// The update prompt the page shows: kind "available" with a release, "latest" or "failed" without.

/** The kind of prompt a manual check ends with: "available", else "latest" when it succeeded, else "failed". */
juce::String updatePromptKind (const UpdateCheckResult&);

/** The payload: "kind", "currentVersion", then with a release "latestVersion", "releaseNotes", "downloadUrl". */
juce::var makeUpdatePromptPayload (const juce::String& kind, const juce::String& currentVersion,
                                   const std::optional<UpdateInfo>& release);

/**
    Emits the payload as the event "updatePrompt" and, in every case, calls the page's
    presentUpdatePrompt(payload) when the page defines it. Does nothing without a page.
    Message thread only.
*/
void sendUpdatePrompt (UpdatePromptTarget* page, const juce::String& kind, const juce::String& currentVersion,
                       const std::optional<UpdateInfo>& release);
