import { afterEach, describe, expect, it, vi } from "vitest";
import { JuceChannel } from "../../src/native/juce";
import { createNativeApi } from "../../src/native/api";
import { AppStore } from "../../src/state/store";
import { CHROME_METRICS_HOOK, UPDATE_PROMPT_HOOK, connect } from "../../src/state/connection";
import { loadDocument, scenarioDocument } from "../fixtures/nativeDocuments";
import { FakeJuce } from "./fakeJuce";

function connected() {
  const juce = new FakeJuce();
  // getAppState answers the native text as written, line breaks and escapes included.
  const full = loadDocument("analysed").text;
  juce.autoAnswer = (name) => (name === "getAppState" ? full : name === "getNativeChromeMetrics"
    ? { titleBarInset: 0, windowChromeHeight: 39, workAreaWidth: 1920, workAreaHeight: 1040 } : true);
  const channel = new JuceChannel(juce);
  const store = new AppStore();
  const host: Record<string, unknown> = {};
  const stop = connect(channel, store, createNativeApi(channel), { refreshDelayMs: 50, host });
  return { juce, store, host, stop };
}

afterEach(() => vi.useRealTimers());

describe("connection to the native side", () => {
  it("asks for the first document, applies events and installs the chrome metrics hook", async () => {
    const { juce, store, host, stop } = connected();
    expect(juce.emitted.filter((e) => e.name === "bridgeReady")).toEqual([{ name: "bridgeReady", payload: {} }]);
    juce.send("appStateChanged", scenarioDocument("previewed"));
    expect(store.app.value.exportReady).toBe(true);
    juce.send("previewTransport", { id: "1", lane: "before", playing: true, position: 0.5 });
    expect(store.transport.value.position).toBe(0.5);
    await Promise.resolve();
    expect(store.chrome.value).toMatchObject({ windowChromeHeight: 39, workAreaWidth: 1920 });
    (host[CHROME_METRICS_HOOK] as (m: unknown) => void)({ titleBarInset: 28, windowChromeHeight: 39, workAreaWidth: 800, workAreaHeight: 600 });
    expect(store.chrome.value?.titleBarInset).toBe(28);
    (host[UPDATE_PROMPT_HOOK] as (p: unknown) => void)({ kind: "latest", currentVersion: "0.8.3", manual: true });
    expect(store.update.value?.kind).toBe("latest");
    stop();
    expect(host[CHROME_METRICS_HOOK]).toBeUndefined();
    expect(host[UPDATE_PROMPT_HOOK]).toBeUndefined();
    juce.send("appStateChanged", scenarioDocument("empty"));
    expect(store.app.value.hasBatch).toBe(true);
  });

  it("fetches the entries once after a burst of light documents", async () => {
    vi.useFakeTimers();
    const { juce, store } = connected();
    juce.send("appStateChanged", scenarioDocument("previewed"));
    for (let i = 0; i < 5; i++) juce.send("appStateChanged", scenarioDocument("analysed", { omitted: true }));
    expect(store.entriesStale.value).toBe(true);
    expect(juce.callsOf("getAppState")).toEqual([]);
    await vi.advanceTimersByTimeAsync(60);
    expect(juce.callsOf("getAppState")).toEqual([[false]]);
    expect(store.entriesStale.value).toBe(false);
    expect(store.entries.value[0].processed).toBeUndefined();
  });
});
