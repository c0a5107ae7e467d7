// Joins the native channel to the store: every native event lands in the store, the page asks
// for its first document with "bridgeReady", and fetches a full document when its rows are
// incomplete (after a document that left the entries out, or an entry it has not seen).
import type { JuceChannel } from "../native/juce";
import { onNativeEvent } from "../native/api";
import {
  BRIDGE_READY_EVENT,
  type ChromeMetrics,
  type NativeFunctions,
  type StateDocument,
  type UpdatePromptPayload,
} from "../native/protocol";
import type { AppStore } from "./store";

export const CHROME_METRICS_HOOK = "__sonaltoApplyNativeChromeMetrics";
/** The native side also delivers each update prompt through this script call, which reaches the
    page while it is hidden too, when the "updatePrompt" event is not sent. */
export const UPDATE_PROMPT_HOOK = "presentUpdatePrompt";

export interface ConnectionOptions {
  /** Quiet time before a full document is fetched, so that a burst of changes costs one fetch. */
  refreshDelayMs?: number;
  host?: Record<string, unknown>;
  /** Called after each change of the window's size that the page asked for. */
  onResizeFinished?: () => void;
}

export function connect(
  channel: JuceChannel,
  store: AppStore,
  api: NativeFunctions,
  options: ConnectionOptions = {},
): () => void {
  const delay = options.refreshDelayMs ?? 300;
  const host = options.host ?? (globalThis as unknown as Record<string, unknown>);
  let timer: ReturnType<typeof setTimeout> | null = null;
  let inFlight = false;
  let wantedAgain = false;

  const refresh = async () => {
    timer = null;
    if (inFlight) {
      wantedAgain = true;
      return;
    }
    inFlight = true;
    try {
      const text = await api.getAppState(false);
      if (typeof text === "string") {
        try {
          store.applyStateDocument(JSON.parse(text) as StateDocument, { fromRefresh: true });
        } catch {
          // A document that does not parse is skipped; the next event repairs the view.
        }
      }
    } finally {
      inFlight = false;
      if (wantedAgain) {
        wantedAgain = false;
        schedule();
      }
    }
  };
  const schedule = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => void refresh(), delay);
  };
  store.onRefreshNeeded = schedule;

  const stops = [
    onNativeEvent(channel, "appStateChanged", (doc) => store.applyStateDocument(doc)),
    onNativeEvent(channel, "appBusyChanged", (p) => store.applyBusyChanged(p)),
    onNativeEvent(channel, "jobProgress", (p) => store.applyJobProgress(p)),
    onNativeEvent(channel, "entryAnalyzed", (p) => store.applyEntryAnalyzed(p)),
    onNativeEvent(channel, "previewTransport", (p) => store.applyTransport(p)),
    onNativeEvent(channel, "updatePrompt", (p) => store.applyUpdatePrompt(p)),
    onNativeEvent(channel, "windowResizeFinished", () => options.onResizeFinished?.()),
  ];

  host[CHROME_METRICS_HOOK] = (metrics: ChromeMetrics) => store.applyChromeMetrics(metrics);
  host[UPDATE_PROMPT_HOOK] = (payload: UpdatePromptPayload) => store.applyUpdatePrompt(payload);
  void api.getNativeChromeMetrics().then((metrics) => {
    if (metrics) store.applyChromeMetrics(metrics);
  });
  channel.emitEvent(BRIDGE_READY_EVENT, {});

  return () => {
    for (const stop of stops) stop();
    if (timer !== null) clearTimeout(timer);
    store.onRefreshNeeded = () => {};
    delete host[CHROME_METRICS_HOOK];
    delete host[UPDATE_PROMPT_HOOK];
  };
}
