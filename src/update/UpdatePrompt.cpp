#include "update/UpdatePrompt.h"

juce::String updatePromptKind (const UpdateCheckResult& result)
{
    return result.updateAvailable ? "available" : result.succeeded ? "latest" : "failed";
}

juce::var makeUpdatePromptPayload (const juce::String& kind, const juce::String& currentVersion,
                                   const std::optional<UpdateInfo>& release)
{
    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("kind", kind);
    payload->setProperty ("currentVersion", currentVersion);
    if (release)
    {
        payload->setProperty ("latestVersion", release->version);
        payload->setProperty ("releaseNotes", release->releaseNotes);
        payload->setProperty ("downloadUrl", release->downloadUrl);
    }
    return juce::var (payload.release());
}

void sendUpdatePrompt (UpdatePromptTarget* page, const juce::String& kind, const juce::String& currentVersion,
                       const std::optional<UpdateInfo>& release)
{
    if (page == nullptr)
        return;
    const auto payload = makeUpdatePromptPayload (kind, currentVersion, release);
    page->emitEventIfBrowserIsVisible ("updatePrompt", payload);
    page->evaluateJavascript ("if (typeof presentUpdatePrompt === 'function') presentUpdatePrompt("
                              + juce::JSON::toString (payload, true) + ");");
}
