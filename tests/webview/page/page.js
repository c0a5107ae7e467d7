// The test page: drives the page protocol through window.__JUCE__.backend and reports what it
// saw as "testReport" events, which the test asserts.
"use strict";

const backend = window.__JUCE__.backend;
const pending = new Map();
let nextResultId = 0;

function report(key, value) {
  backend.emitEvent("testReport", { key, value: value === undefined ? null : value });
}

backend.addEventListener("__juce__complete", (message) => {
  const resolve = pending.get(message.promiseId);
  if (resolve === undefined) {
    report("strayCompletion", message);
    return;
  }
  pending.delete(message.promiseId);
  resolve(message.result);
});

function callNative(name, ...params) {
  return new Promise((resolve) => {
    const resultId = nextResultId++;
    pending.set(resultId, resolve);
    backend.emitEvent("__juce__invoke", { name, params, resultId });
  });
}

backend.addEventListener("hostEvent", (payload) => report("hostEvent", payload));

// Two listeners on one event; the second is removed again and must never be called.
let twiceCount = 0;
backend.addEventListener("twice", () => { twiceCount += 1; report("twiceCount", twiceCount); });
const removed = backend.addEventListener("twice", () => report("removedListenerCalled", true));
backend.removeEventListener(removed);

// A run of events sent in one script: each one reaches the listener on its own, in order.
const sequence = [];
backend.addEventListener("sequence", (payload) => { sequence.push(payload); report("sequence", sequence.slice()); });

backend.addEventListener("bigEvent", (payload) => {
  report("bigEvent", { length: payload.text.length, first: payload.text.charCodeAt(0), last: payload.text.slice(-3) });
});

backend.addEventListener("callSlowThenReload", async () => {
  callNative("slow", "before reload");
  location.reload();
});

backend.addEventListener("callSlow", async () => {
  report("slowResult", await callNative("slow", "kept"));
});

backend.addEventListener("tryForeign", () => {
  // A frame of another (opaque) origin tries every way to reach the host.
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", "allow-scripts");
  frame.srcdoc = `<script>
    const seen = { webkit: typeof window.webkit };
    try { seen.parentBackend = typeof parent.__JUCE__; } catch (e) { seen.parentBackend = "blocked"; }
    try { top.document.dispatchEvent(new CustomEvent("__sonalto_bridge__", { detail: "{}" })); seen.topDocument = "reached"; }
    catch (e) { seen.topDocument = "blocked"; }
    try { window.webkit.messageHandlers.sonaltoHost.postMessage(
            JSON.stringify({ name: "testReport", payload: { key: "fromForeignFrame", value: true } })); }
    catch (e) { seen.handler = "none"; }
    parent.postMessage(seen, "*");
  <\/script>`;
  window.addEventListener("message", (event) => report("foreignFrameSaw", event.data), { once: true });
  document.body.appendChild(frame);

  const remote = document.createElement("iframe");
  remote.src = "https://example.invalid/frame.html";
  document.body.appendChild(remote);

  setTimeout(() => { location.href = "https://example.invalid/elsewhere"; }, 50);
  setTimeout(() => {
    let remoteLoaded;
    try { remoteLoaded = remote.contentWindow.location.href; } catch (e) { remoteLoaded = "cross-origin"; }
    report("afterForeign", { href: location.href, remoteFrame: remoteLoaded });
  }, 800);
});

backend.addEventListener("openWindow", () => {
  const opened = window.open("https://sonalto.example/popup");
  report("openWindow", opened === null ? "refused" : "opened");
});

backend.addEventListener("where", () => {
  const rect = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  };
  report("where", { first: rect("first"), second: rect("second"), link: rect("link"), clickPad: rect("clickPad"),
                    blankLink: rect("blankLink"), mailLink: rect("mailLink"), fileLink: rect("fileLink"),
                    innerWidth: window.innerWidth, innerHeight: window.innerHeight,
                    devicePixelRatio: window.devicePixelRatio });
});

for (const type of ["dragenter", "dragover", "drop"])
  document.addEventListener(type, () => report("pageSawDrag", type));

document.getElementById("clickPad").addEventListener("mousedown", () => report("padClicked", true));
document.getElementById("first").addEventListener("keydown", (e) => { if (e.key === "Tab") report("tabPressed", true); });

async function run() {
  report("userScript", window.__userScriptSaw === undefined ? null : window.__userScriptSaw);
  report("initialisationData", window.__JUCE__.initialisationData);

  const results = {
    add: await callNative("add", 2, 3.5),
    echo: await callNative("echo", "text", [1, { a: null, b: "ü€😀" }], true, -0.25),
    noArguments: await callNative("echo"),
    throws: await callNative("throws"),
    forgets: await callNative("forgets"),
    fromThread: await callNative("fromThread", 7),
    twiceCompleted: await callNative("completesTwice"),
    unknown: await callNative("noSuchFunction", 1),
  };
  report("nativeResults", results);

  const fetched = {};
  const ok = await fetch("data.json?v=3");
  fetched.dataStatus = ok.status;
  fetched.dataType = ok.headers.get("Content-Type");
  fetched.data = await ok.json();
  const missing = await fetch("/missing.txt");
  fetched.missingStatus = missing.status;
  report("fetched", fetched);

  report("pageReady", { href: location.href });
}

run();
