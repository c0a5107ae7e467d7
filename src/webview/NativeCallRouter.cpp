#include "webview/NativeCallRouter.h"

#include <atomic>

/** Shared by every copy of one call's completion; the last copy to go completes with null. */
struct NativeCallRouter::Completion
{
    Completion (juce::WeakReference<NativeCallRouter> r, PageRef p, juce::var id)
        : router (std::move (r)), page (std::move (p)), promiseId (std::move (id))
    {
    }

    ~Completion() { complete ({}); }

    void complete (juce::var result)
    {
        if (done.exchange (true))
            return;

        auto send = [r = router, p = page, id = promiseId, value = std::move (result)]
        {
            if (auto* target = r.get())
                target->deliver (p, id, value);
        };

        if (juce::MessageManager::existsAndIsCurrentThread())
            send();
        else
            juce::MessageManager::callAsync (std::move (send));
    }

    std::atomic<bool> done { false };
    juce::WeakReference<NativeCallRouter> router;
    const PageRef page;
    const juce::var promiseId;
};

NativeCallRouter::NativeCallRouter (std::map<juce::String, NativeFunction> f,
                                    std::multimap<juce::String, EventListener> l,
                                    CompletionSink s)
    : functions (std::move (f)), listeners (std::move (l)), sink (std::move (s))
{
}

NativeCallRouter::~NativeCallRouter()
{
    masterReference.clear();
}

juce::StringArray NativeCallRouter::getFunctionNames() const
{
    juce::StringArray names;
    for (const auto& entry : functions)
        names.add (entry.first);
    return names;
}

void NativeCallRouter::handlePageMessage (std::int64_t session, const juce::String& messageJson)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto message = juce::JSON::parse (messageJson);
    if (! message.isObject())
        return;

    const auto name = message.getProperty ("name", {}).toString();
    const auto payload = message.getProperty ("payload", {});

    if (name == invokeEvent)
    {
        invoke ({ session, message.getProperty ("document", {}).toString() }, payload);
        return;
    }

    const auto range = listeners.equal_range (name);
    for (auto it = range.first; it != range.second; ++it)
    {
        try
        {
            it->second (payload);
        }
        catch (...)
        {
            // A throwing listener is the host's fault; it must not take the web view down.
        }
    }
}

void NativeCallRouter::invoke (const PageRef& page, const juce::var& call)
{
    const auto promiseId = call.getProperty ("resultId", {});
    if (promiseId.isVoid() || promiseId.isUndefined())
        return; // nobody is waiting, so there is nothing to complete

    const auto found = functions.find (call.getProperty ("name", {}).toString());
    if (found == functions.end())
    {
        deliver (page, promiseId, {});
        return;
    }

    juce::Array<juce::var> arguments;
    const auto params = call.getProperty ("params", {});
    if (auto* list = params.getArray())
        arguments = *list;
    else if (! params.isVoid() && ! params.isUndefined())
        arguments.add (params);

    auto state = std::make_shared<Completion> (juce::WeakReference<NativeCallRouter> (this), page, promiseId);
    NativeFunctionCompletion completion = [state] (juce::var result) { state->complete (std::move (result)); };

    try
    {
        found->second (arguments, std::move (completion));
    }
    catch (...)
    {
        state->complete ({});
    }
}

void NativeCallRouter::deliver (const PageRef& page, const juce::var& promiseId, const juce::var& result)
{
    if (sink != nullptr)
        sink (page, promiseId, result);
}
