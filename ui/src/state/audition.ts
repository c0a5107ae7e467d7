// Space on the selected row: pause what plays, else play the row in the lane it was last heard in.
import type { NativeFunctions } from "../native/protocol";
import type { AppStore } from "./store";
import { entryActions } from "./actions";

export function togglePlayback(store: AppStore, api: NativeFunctions, id: string): void {
  const entry = store.rows.value[Number(id)]?.entry.value;
  if (!entry) return;
  const transport = store.transport.value;
  if (transport.id === id && transport.playing) {
    void api.pausePreview();
    return;
  }
  const can = entryActions(store.app.value, entry);
  const lane = transport.id === id && transport.lane === "after" && can.playAfter ? "after" : "before";
  if (lane === "before" && !can.playBefore) return;
  void api.playPreview(id, lane);
}
