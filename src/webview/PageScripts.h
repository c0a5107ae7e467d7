#pragma once

#include "bridge/PageJsonWriter.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/**
    The scripts the web view puts into the page, and the scripts it evaluates to reach it.
    Pure text builders; any thread.

    The page-side object lives in the page's own script world. It hands outgoing messages to
    a second, isolated world by a DOM event on the document; only that isolated world can post
    to the helper, and it does so only from the top frame of a document under the root. So a
    frame of another origin has no way to reach the host: it can neither touch the top document
    nor see the isolated world's message handler.
*/
namespace PageScripts
{
/** The custom scheme of the resource provider, and the address of its root. */
inline constexpr const char* scheme = "sonalto";
inline constexpr const char* root = "sonalto://app/";

/** The DOM event on the document that carries the page's messages to the isolated world. */
inline constexpr const char* channelEvent = "__sonalto_bridge__";

/** The page's own script: window.__JUCE__ with initialisationData (a JSON object) and backend. */
juce::String makeBackendScript (const juce::String& initialisationDataJson);

/** The isolated world's relay from the page to the helper. */
juce::String makeRelayScript();

/**
    Calls emitByBackend(name, payloadJson) in the page, when the page has the backend. With a
    document id the event reaches only that document (results of native calls): a page that has
    been replaced meanwhile can never be handed an answer meant for its predecessor.
*/
std::string makeEmitScript (const juce::String& eventName, const std::string& payloadJson,
                            const juce::String& documentId = {});

/** The same with the payload written straight into the script (in the writer's literal form):
    a payload of megabytes is written once, with no JSON text of its own to escape again. */
std::string makeEmitScript (const juce::String& eventName, const PageJsonPayload& writePayload,
                            const juce::String& documentId = {});

/**
    One script for a run of events of one name: each payload reaches the listeners as an event of
    its own, in the order given, with one evaluation for the run instead of one each.
*/
std::string makeEmitScript (const juce::String& eventName, const std::vector<std::string>& payloadJsons);

/** Whether an address is under the resource root (the only place the page may come from). */
bool isUnderRoot (const juce::String& url);

/**
    The request path the resource provider is asked for: everything after the root's authority,
    query included, e.g. "/assets/app.js?v=3"; "/" for the root itself. Empty when the address
    is not under the root.
*/
juce::String resourcePathFor (const juce::String& url);
} // namespace PageScripts
