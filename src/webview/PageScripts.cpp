#include "webview/PageScripts.h"

#include "webview/PageJson.h"
#include "webview/WireFormat.h"

namespace
{
juce::String literal (const juce::String& text)
{
    return toScriptStringLiteral (text);
}
} // namespace

juce::String PageScripts::makeBackendScript (const juce::String& initialisationDataJson)
{
    // Built-ins are captured up front so that page code replacing them later cannot redirect the
    // channel. Listener errors are rethrown asynchronously: one failing listener does not stop
    // the others, and the error still reaches the console.
    return juce::String (R"JS((function () {
"use strict";
const root = @ROOT@;
if (window !== window.top || window.__JUCE__ !== undefined || !String(location.href).startsWith(root)) return;
const channel = @CHANNEL@;
const dispatch = EventTarget.prototype.dispatchEvent;
const EventType = CustomEvent;
const stringify = JSON.stringify;
const parse = JSON.parse;
const doc = document;
const documentId = (typeof crypto === "object" && typeof crypto.randomUUID === "function")
  ? crypto.randomUUID() : String(Math.random()).slice(2) + String(Date.now());
const post = (text) => { dispatch.call(doc, new EventType(channel, { detail: text })); };
const listeners = new Map();
let lastId = 0;
const backend = Object.freeze({
  addEventListener(name, fn) {
    const key = String(name);
    let fns = listeners.get(key);
    if (fns === undefined) { fns = new Map(); listeners.set(key, fns); }
    const id = ++lastId;
    fns.set(id, fn);
    return [key, id];
  },
  removeEventListener(token) {
    if (!Array.isArray(token) || token.length !== 2) return;
    const key = String(token[0]);
    const fns = listeners.get(key);
    if (fns === undefined) return;
    fns.delete(token[1]);
    if (fns.size === 0) listeners.delete(key);
  },
  emitEvent(name, payload) {
    post(stringify({ name: String(name), payload: payload === undefined ? null : payload, document: documentId }));
  },
  emitByBackend(name, jsonText, forDocument) {
    if (forDocument !== undefined && forDocument !== documentId) return;
    const fns = listeners.get(String(name));
    if (fns === undefined) return;
    const payload = parse(jsonText);
    for (const fn of Array.from(fns.values())) {
      try { fn(payload); } catch (error) { setTimeout(() => { throw error; }, 0); }
    }
  }
});
Object.defineProperty(window, "__JUCE__", {
  value: { backend, initialisationData: @INITDATA@ },
  writable: false, configurable: false, enumerable: false
});
})();
)JS")
        .replace ("@ROOT@", literal (root))
        .replace ("@CHANNEL@", literal (channelEvent))
        .replace ("@INITDATA@", initialisationDataJson);
}

juce::String PageScripts::makeRelayScript()
{
    return juce::String (R"JS((function () {
"use strict";
const root = @ROOT@;
if (window !== window.top) return;
const handlers = window.webkit && window.webkit.messageHandlers;
const handler = handlers && handlers[@HANDLER@];
if (!handler) return;
document.addEventListener(@CHANNEL@, (event) => {
  if (typeof event.detail === "string" && String(location.href).startsWith(root))
    handler.postMessage(event.detail);
});
})();
)JS")
        .replace ("@ROOT@", literal (root))
        .replace ("@HANDLER@", literal (HelperProtocol::messageHandler))
        .replace ("@CHANNEL@", literal (channelEvent));
}

namespace
{
/** The script around a payload literal that write (script) appends. */
template <typename WriteLiteral>
std::string emitScript (const juce::String& eventName, const juce::String& documentId, WriteLiteral&& write)
{
    const auto name = literal (eventName);
    std::string script = "window.__JUCE__ !== undefined && window.__JUCE__.backend.emitByBackend(";
    script.append (name.toRawUTF8(), name.getNumBytesAsUTF8());
    script += ", ";
    write (script);
    if (documentId.isNotEmpty())
    {
        const auto document = literal (documentId);
        script.append (", ").append (document.toRawUTF8(), document.getNumBytesAsUTF8());
    }
    script += ");";
    return script;
}
} // namespace

std::string PageScripts::makeEmitScript (const juce::String& eventName, const std::string& payloadJson,
                                         const juce::String& documentId)
{
    return emitScript (eventName, documentId, [&] (std::string& script)
    {
        script.reserve (script.size() + payloadJson.size() + payloadJson.size() / 4 + 64);
        PageJsonWriter::appendString (script, payloadJson.data(), payloadJson.size());
    });
}

std::string PageScripts::makeEmitScript (const juce::String& eventName, const PageJsonPayload& writePayload,
                                         const juce::String& documentId)
{
    return emitScript (eventName, documentId, [&] (std::string& script)
    {
        script += '"';
        PageJsonWriter payload (script, PageJsonWriter::Form::literal);
        writePayload (payload);
        script += '"';
    });
}

std::string PageScripts::makeEmitScript (const juce::String& eventName, const std::vector<std::string>& payloadJsons)
{
    std::string script = "if (window.__JUCE__ !== undefined) { const backend = window.__JUCE__.backend; const name = ";
    script += literal (eventName).toStdString();
    script += ";\n";
    for (const auto& json : payloadJsons)
    {
        script += "backend.emitByBackend(name, ";
        script += toScriptStringLiteral (std::string_view (json));
        script += ");\n";
    }
    script += "}";
    return script;
}

bool PageScripts::isUnderRoot (const juce::String& url)
{
    return url.startsWith (root);
}

juce::String PageScripts::resourcePathFor (const juce::String& url)
{
    if (! isUnderRoot (url))
        return {};

    auto path = "/" + url.substring (juce::String (root).length());
    return path.upToFirstOccurrenceOf ("#", false, false);
}
