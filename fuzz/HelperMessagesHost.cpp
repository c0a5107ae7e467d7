// The host's side of the helper connection: the frames the helper sends, decoded, their fields
// read as the web view reads them, and page messages routed to native functions and listeners.
// Every native call that waits for a result gets exactly one completion.

#include "FuzzCheck.h"
#include "HelperStream.h"

#include "webview/HelperFields.h"
#include "webview/NativeCallRouter.h"
#include "webview/PageScripts.h"
#include "webview/PendingEvaluations.h"

#include <juce_events/juce_events.h>

namespace
{
struct Host
{
    Host()
    {
        juce::MessageManager::getInstance(); // this thread is the message thread from here on

        std::map<juce::String, NativeCallRouter::NativeFunction> functions;
        functions["echo"] = [] (const juce::Array<juce::var>& args, NativeCallRouter::NativeFunctionCompletion done)
        { done (juce::var (args)); };
        functions["twice"] = [] (const juce::Array<juce::var>& args, NativeCallRouter::NativeFunctionCompletion done)
        {
            done (args.size());
            done (args.size());
        };
        functions["forgets"] = [] (const juce::Array<juce::var>&, NativeCallRouter::NativeFunctionCompletion) {};
        functions["throws"] = [] (const juce::Array<juce::var>&, NativeCallRouter::NativeFunctionCompletion)
        { throw std::runtime_error ("a failing native function"); };

        std::multimap<juce::String, NativeCallRouter::EventListener> listeners;
        listeners.emplace ("event", [this] (juce::var payload) { lastPayload = payload; });

        router = std::make_unique<NativeCallRouter> (std::move (functions), std::move (listeners),
                                                     [this] (const NativeCallRouter::PageRef&, const juce::var&, const juce::var&)
                                                     { ++completions; });
    }

    std::unique_ptr<NativeCallRouter> router;
    PendingEvaluations evaluations;
    juce::var lastPayload;
    int completions = 0;
};

// Whether the router owes this page message exactly one completion.
bool expectsCompletion (const juce::String& messageJson)
{
    const auto message = juce::JSON::parse (messageJson);
    if (! message.isObject() || message.getProperty ("name", {}).toString() != NativeCallRouter::invokeEvent)
        return false;
    const auto promiseId = message.getProperty ("payload", {}).getProperty ("resultId", {});
    return ! promiseId.isVoid() && ! promiseId.isUndefined();
}

void handle (Host& host, const HelperMessage& m)
{
    for (std::size_t i = 0; i < m.fields.size(); ++i)
    {
        (void) fieldText (m, i);
        (void) m.integer (i);
        (void) m.number (i);
    }

    switch (m.type)
    {
        case HelperMessageType::pageMessage:
        {
            const auto text = fieldText (m, 2);
            const auto before = host.completions;
            host.router->handlePageMessage (m.integer (0), text);
            fuzzRequire (host.completions - before == (expectsCompletion (text) ? 1 : 0),
                         "a native call completed other than exactly once");
            break;
        }
        case HelperMessageType::resourceRequest:
        {
            const auto path = PageScripts::resourcePathFor (fieldText (m, 1));
            fuzzRequire (path.isEmpty() || path.startsWithChar ('/'), "a resource path not under the root");
            break;
        }
        case HelperMessageType::evaluateResult:
            host.evaluations.add ([] (const ScriptResult&) {});
            host.evaluations.resolve (m.integer (0), fieldText (m, 1), fieldText (m, 2));
            break;
        case HelperMessageType::dragEnter:
        case HelperMessageType::drop:
            (void) dragPaths (m);
            break;
        default:
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Host host;

    for (const auto& m : decodeHelperStream (data, size))
        handle (host, m);

    host.evaluations.failAll ("the next input");
    return 0;
}
