import { describe, expect, it } from "vitest";
import { JuceChannel } from "../../src/native/juce";
import { createNativeApi, readInitialisation } from "../../src/native/api";
import { FakeJuce } from "./fakeJuce";

describe("native channel", () => {
  it("sends each call as an invoke event and resolves it by its own completion, in any order", async () => {
    const juce = new FakeJuce();
    const api = createNativeApi(new JuceChannel(juce));
    const offset = api.setEntryOffset("3", -1.5);
    const state = api.getAppState(true);
    expect(juce.invocations).toEqual([
      { name: "setEntryOffset", params: ["3", -1.5], resultId: 0 },
      { name: "getAppState", params: [true], resultId: 1 },
    ]);
    juce.complete(1, '{"busy":false}');
    juce.complete(0, true);
    juce.complete(0, false); // a second completion of the same call is ignored
    await expect(state).resolves.toBe('{"busy":false}');
    await expect(offset).resolves.toBe(true);
    expect(juce.listenerCount("__juce__complete")).toBe(1);
  });

  it("delivers parsed event payloads and stops after unsubscribing", () => {
    const juce = new FakeJuce();
    const channel = new JuceChannel(juce);
    const seen: unknown[] = [];
    const stop = channel.addEventListener("jobProgress", (p) => seen.push(p));
    juce.send("jobProgress", { progressDone: 2 });
    stop();
    stop();
    juce.send("jobProgress", { progressDone: 3 });
    expect(seen).toEqual([{ progressDone: 2 }]);
    expect(juce.listenerCount("jobProgress")).toBe(0);
  });

  it("reads each initialisation value as the only element of its list", () => {
    const juce = new FakeJuce({ uiTheme: "dark", uiLanguage: "en", isNative: true, appVersion: "0.8.3", pageBackgroundHex: "#141820" });
    juce.initialisationData.__juce__functions = ["getAppState", "analyzeAll"];
    const channel = new JuceChannel(juce);
    expect(channel.functionNames()).toEqual(["getAppState", "analyzeAll"]);
    expect(readInitialisation(channel)).toEqual({
      isNative: true, pageBackgroundHex: "#141820", uiTheme: "dark", followSystemTheme: true,
      uiLanguage: "en", devBuildId: "", appVersion: "0.8.3",
    });
  });

  it.each([
    [{}, { uiTheme: "light", uiLanguage: "zh", pageBackgroundHex: "#e0e5ec" }],
    [{ uiTheme: "dark" }, { uiTheme: "dark", uiLanguage: "zh", pageBackgroundHex: "#141820" }],
    [{ uiTheme: "purple", uiLanguage: "fr" }, { uiTheme: "light", uiLanguage: "zh", pageBackgroundHex: "#e0e5ec" }],
    [{ uiTheme: "", uiLanguage: "en", pageBackgroundHex: "#123456" }, { uiTheme: "light", uiLanguage: "en", pageBackgroundHex: "#123456" }],
  ])("falls back like the start-up script for %j", (init, expected) => {
    expect(readInitialisation(new JuceChannel(new FakeJuce(init)))).toMatchObject(expected);
  });

  it("resolves calls to undefined and ignores events without a native side", async () => {
    const channel = new JuceChannel(undefined);
    expect(channel.isConnected).toBe(false);
    await expect(createNativeApi(channel).analyzeAll()).resolves.toBeUndefined();
    expect(() => channel.emitEvent("bridgeReady", {})).not.toThrow();
    expect(channel.initialisationValue("uiTheme")).toBeUndefined();
  });
});
