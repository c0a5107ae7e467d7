#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

/** What evaluating a script in the page gave. */
struct ScriptResult
{
    bool ok = false;
    juce::var value;    // when ok: the script's value (undefined comes back void)
    juce::String error; // when not ok: the exception text, or why nothing was evaluated
};

/**
    The evaluations waiting for their result, each answered exactly once: by the helper's reply,
    or by failAll when the helper goes away. Message thread only.
*/
class PendingEvaluations
{
public:
    using Callback = std::function<void (const ScriptResult&)>;

    /** Keeps the callback and returns the id its answer will carry (never 0). */
    std::int64_t add (Callback);

    /** The helper's answer: status "ok" with JSON text ("" for undefined), else an error text. */
    void resolve (std::int64_t id, const juce::String& status, const juce::String& text);

    /** Answers every waiting callback with this error (the helper stopped, for instance). */
    void failAll (const juce::String& reason);

    /** Forgets every waiting callback without calling it (the web view is being destroyed). */
    void dropAll() { waiting.clear(); }

    std::size_t size() const noexcept { return waiting.size(); }

private:
    std::int64_t lastId = 0;
    std::map<std::int64_t, Callback> waiting;
};
