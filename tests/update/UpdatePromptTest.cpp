#include "update/UpdatePrompt.h"

#include <gtest/gtest.h>

namespace
{
struct RecordingPage : UpdatePromptTarget
{
    void emitEventIfBrowserIsVisible (const juce::String& eventId, const juce::var& payload) override
    {
        events.push_back (eventId + " " + juce::JSON::toString (payload, true));
    }
    void evaluateJavascript (const juce::String& script) override { scripts.push_back (script); }

    std::vector<juce::String> events, scripts;
};
} // namespace

TEST (UpdatePrompt, PayloadKeysInOrderAndTheScriptCall)
{
    const UpdateInfo release { "0.9.0", "Fixes \"quoted\"", "https://dl.downloads.test/s_0.9.0_amd64.deb" };
    struct Case
    {
        const char* kind;
        std::optional<UpdateInfo> release;
        juce::String json;
    };
    const Case cases[] = {
        { "available", release,
          R"({"kind": "available", "currentVersion": "0.8.3", "latestVersion": "0.9.0", "releaseNotes": "Fixes \"quoted\"", )"
          R"("downloadUrl": "https://dl.downloads.test/s_0.9.0_amd64.deb"})" },
        { "latest", std::nullopt, R"({"kind": "latest", "currentVersion": "0.8.3"})" },
        { "failed", std::nullopt, R"({"kind": "failed", "currentVersion": "0.8.3"})" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        RecordingPage page;
        sendUpdatePrompt (&page, c.kind, "0.8.3", c.release);
        ASSERT_EQ (page.events.size(), 1u);
        EXPECT_EQ (page.events[0], "updatePrompt " + c.json);
        ASSERT_EQ (page.scripts.size(), 1u);
        EXPECT_EQ (page.scripts[0], "if (typeof presentUpdatePrompt === 'function') presentUpdatePrompt(" + c.json + ");");
    }
    sendUpdatePrompt (nullptr, "latest", "0.8.3", std::nullopt); // no page: nothing to reach, no crash
}

TEST (UpdatePrompt, KindOfAManualCheck)
{
    EXPECT_EQ (updatePromptKind ({ true, true, { "0.9.0", "", "u" } }), "available");
    EXPECT_EQ (updatePromptKind ({ true, false, { "0.8.3", "", "u" } }), "latest");
    EXPECT_EQ (updatePromptKind ({}), "failed");
}
