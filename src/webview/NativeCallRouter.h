#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <map>

/**
    Routes the page's messages: "__juce__invoke" to the registered native functions, any other
    event to its listeners, and each function's result back as "__juce__complete".

    Every call is completed exactly once. A function that returns without completing and drops
    its completion, or that throws, completes with null; a second completion is ignored; a
    completion for a page that has since gone away (reloaded, helper restarted) is dropped, so a
    new page never receives a stale result under a reused promise id.

    Threads: construction, handlePageMessage and the destructor on the message thread. A
    completion may be called (or dropped) on any thread; its result is sent from the message
    thread, and is dropped when the router is gone by then.
*/
class NativeCallRouter
{
public:
    using NativeFunctionCompletion = std::function<void (juce::var)>;
    using NativeFunction = std::function<void (const juce::Array<juce::var>&, NativeFunctionCompletion)>;
    using EventListener = std::function<void (juce::var)>;

    /** The page a call came from: the helper that carried it and the document that made it. */
    struct PageRef
    {
        std::int64_t session = 0;
        juce::String document;
    };

    /** Sends one completion to the page that made the call (message thread). */
    using CompletionSink = std::function<void (const PageRef& page, const juce::var& promiseId, const juce::var& result)>;

    static constexpr const char* invokeEvent = "__juce__invoke";
    static constexpr const char* completeEvent = "__juce__complete";

    NativeCallRouter (std::map<juce::String, NativeFunction> functions,
                      std::multimap<juce::String, EventListener> listeners,
                      CompletionSink sink);
    ~NativeCallRouter();

    /** One message (the JSON text {"name", "payload", "document"}) carried by helper session. */
    void handlePageMessage (std::int64_t session, const juce::String& messageJson);

    /** The registered function names, for the page's "__juce__functions". */
    juce::StringArray getFunctionNames() const;

private:
    struct Completion;

    void invoke (const PageRef& page, const juce::var& call);
    void deliver (const PageRef& page, const juce::var& promiseId, const juce::var& result);

    std::map<juce::String, NativeFunction> functions;
    std::multimap<juce::String, EventListener> listeners;
    CompletionSink sink;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NativeCallRouter)
    JUCE_DECLARE_NON_COPYABLE (NativeCallRouter)
};
