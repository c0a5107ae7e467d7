#include "webview/PendingEvaluations.h"

namespace
{
ScriptResult makeResult (const juce::String& status, const juce::String& text)
{
    ScriptResult result;

    if (status == "ok")
    {
        result.ok = true;
        if (text.isNotEmpty())
            result.value = juce::JSON::fromString (text); // any JSON value, not only objects
    }
    else if (status == "unsupported")
        result.error = "the script's value has no JSON form";
    else
        result.error = text.isNotEmpty() ? text : juce::String ("the script failed");

    return result;
}

void call (const PendingEvaluations::Callback& callback, const ScriptResult& result)
{
    try
    {
        callback (result);
    }
    catch (...)
    {
        // The host's callback threw; that must not take the web view down.
    }
}
} // namespace

std::int64_t PendingEvaluations::add (Callback callback)
{
    const auto id = ++lastId;
    waiting.emplace (id, std::move (callback));
    return id;
}

void PendingEvaluations::resolve (std::int64_t id, const juce::String& status, const juce::String& text)
{
    const auto found = waiting.find (id);
    if (found == waiting.end())
        return;

    auto callback = std::move (found->second);
    waiting.erase (found);
    call (callback, makeResult (status, text));
}

void PendingEvaluations::failAll (const juce::String& reason)
{
    auto answered = std::move (waiting);
    waiting.clear();

    ScriptResult result;
    result.error = reason;

    for (auto& entry : answered)
        call (entry.second, result);
}
