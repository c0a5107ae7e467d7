#pragma once

// A real controller with a WebAppBridge on a recorded page: every event and script the bridge sends
// is kept in order, and the outside world (release service, links, feedback, dialogs) is recorded.

#include "bridge/WebAppBridge.h"
#include "controller/AppControllerFixture.h"
#include "support/LoopbackHttpServer.h"

#include <optional>

/** The page as the bridge sees it, recording instead of showing. */
class RecordingPage : public BridgePage
{
public:
    struct Event
    {
        juce::String name;
        juce::var payload;
    };

    std::vector<Event> events;
    juce::StringArray scripts;
    /** How many events each batched send carried, in order. */
    std::vector<int> batchSizes;

    void emitEventIfBrowserIsVisible (const juce::String& eventId, const juce::var& payload) override
    {
        events.push_back ({ eventId, payload });
    }

    void emitEventsIfBrowserIsVisible (const juce::String& eventId, const juce::Array<juce::var>& payloads) override
    {
        batchSizes.push_back (payloads.size());
        for (const auto& payload : payloads)
            events.push_back ({ eventId, payload });
    }

    void evaluateJavascript (const juce::String& script) override { scripts.add (script); }

    int count (const juce::String& name) const
    {
        return (int) std::count_if (events.begin(), events.end(), [&] (const Event& e) { return e.name == name; });
    }

    /** The names in order, space-separated. */
    std::string names() const
    {
        juce::StringArray list;
        for (const auto& e : events)
            list.add (e.name);
        return list.joinIntoString (" ").toStdString();
    }

    std::optional<Event> last (const juce::String& name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return *it;
        return std::nullopt;
    }
};

class BridgeFixture : public AppControllerFixture
{
protected:
    BridgeFixture()
        : releases ([this] (const LoopbackHttpServer::Request&) {
              ++releaseRequests;
              return LoopbackHttpServer::Response { 404, "{}" };
          })
    {
        becomeMessageThread();
    }

    ~BridgeFixture() override { bridge.reset(); }

    void makeBridge (bool attachPage = true)
    {
        makeController();
        WebAppBridge::Services services;
        services.releases.latestReleaseEndpoint = releases.url ("/v1/release/latest");
        services.releases.releaseDescriptionEndpoint = releases.url ("/public/release-latest-sq.json");
        services.releases.timeoutMs = 2000;
        services.updatePreferencesFolder = temp.file ("prefs");
        services.feedback.address = "feedback@sonalto.example";
        services.feedback.handlers.launchUrl = [this] (const juce::String& url) { launched.add (url); return true; };
        services.feedback.handlers.copyToClipboard = [this] (const juce::String& text) { clipboard.add (text); };
        services.links.launchUrl = services.feedback.handlers.launchUrl;
        services.links.copyToClipboard = services.feedback.handlers.copyToClipboard;
        bridge = std::make_unique<WebAppBridge> (*controller, std::move (services));
        bridge->setDialogs ({ [this] { ++filesDialogs; }, [this] (const juce::String& f) { folderDialogs.add (f); } });
        if (attachPage)
            bridge->attachBrowser (&page);
        for (auto& [name, fn] : bridge->nativeFunctions())
            functions[name.toString().toStdString()] = fn;
    }

    /** Calls a native function and counts its completions; returns the first value. */
    juce::var call (const std::string& name, juce::Array<juce::var> args = {}, int* completions = nullptr)
    {
        auto result = std::make_shared<juce::var>();
        auto count = std::make_shared<int> (0);
        functions.at (name) (args, [result, count] (juce::var v) {
            if ((*count)++ == 0)
                *result = v;
        });
        runMessageLoopUntil ([count] { return *count > 0; }, 10000);
        if (completions != nullptr)
            *completions = *count;
        return *result;
    }

    /** Runs the message loop briefly so that posted deliveries go out. */
    void settle (int ms = 30) { runMessageLoopFor (ms); }

    LoopbackHttpServer releases;
    std::atomic<int> releaseRequests { 0 };
    RecordingPage page;
    std::unique_ptr<WebAppBridge> bridge;
    std::map<std::string, WebAppBridge::NativeFunction> functions;
    int filesDialogs = 0;
    juce::StringArray folderDialogs, launched, clipboard;
};
