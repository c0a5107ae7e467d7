// Typed native functions and events over the channel.
import type { JuceChannel } from "./juce";
import {
  NATIVE_FUNCTION_NAMES,
  type InitialisationValues,
  type NativeEventName,
  type NativeEventPayloads,
  type NativeFunctions,
} from "./protocol";

export function createNativeApi(channel: JuceChannel): NativeFunctions {
  const api = {} as Record<string, unknown>;
  for (const name of NATIVE_FUNCTION_NAMES) api[name] = channel.getNativeFunction(name);
  return api as unknown as NativeFunctions;
}

export function onNativeEvent<K extends NativeEventName>(
  channel: JuceChannel,
  name: K,
  listener: (payload: NativeEventPayloads[K]) => void,
): () => void {
  return channel.addEventListener<NativeEventPayloads[K]>(name, listener);
}

/** The initialisation data with its fallbacks, read once at start. */
export function readInitialisation(channel: JuceChannel): InitialisationValues {
  const text = (name: string, fallback: string) => {
    const v = channel.initialisationValue(name);
    return typeof v === "string" && v !== "" ? v : fallback;
  };
  const flag = (name: string, fallback: boolean) => {
    const v = channel.initialisationValue(name);
    return typeof v === "boolean" ? v : fallback;
  };
  const theme = text("uiTheme", "light") === "dark" ? "dark" : "light";
  return {
    isNative: flag("isNative", false),
    pageBackgroundHex: text("pageBackgroundHex", theme === "dark" ? "#141820" : "#e0e5ec"),
    uiTheme: theme,
    followSystemTheme: flag("followSystemTheme", true),
    uiLanguage: text("uiLanguage", "zh") === "en" ? "en" : "zh",
    devBuildId: text("devBuildId", ""),
    appVersion: text("appVersion", ""),
  };
}
