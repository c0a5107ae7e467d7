// Analysed rows rendered once, unseen, after the page shows its first state, then removed.
// The first rows a batch's results turn from pending into measured, planned and checked run code
// no row has run before (the figures, the level bar, the waveform's path, the outcome's words), and
// the script engine compiled it in the frame that first showed them, beside a burst of other
// results. Done here, in the quiet after start, that is paid before the first result arrives.
import { useComputed, signal } from "@preact/signals";
import { render } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { Page, usePage, type PageContext } from "./context";
import { EntryRowView } from "./EntryRowView";
import { decodeWaveform } from "../lib/waveform";
import type { EntryRow, EntryView } from "../state/store";
import type { EntryObject, LevelCheckObject } from "../native/protocol";

const WAVEFORM_POINTS = 400;

function check(levelDb: number, within: boolean, overCeiling: boolean): LevelCheckObject {
  return {
    levelDb, asLufs: true, peakDb: -1.5, deviationDb: within ? 0.1 : 1.4, withinTolerance: within,
    overCeiling, clipped: false, message: "", limiterReductionDb: 0, limitedShare: 0,
  };
}

/** An overview as the native side sends it: Base64 text, decoded as the store decodes it. */
function sampleWaveform(phase: number): Float32Array | null {
  let bytes = "";
  for (let i = 0; i < WAVEFORM_POINTS; i++) bytes += String.fromCharCode(Math.round(127.5 + 127 * Math.sin(i * 0.05 + phase)));
  return decodeWaveform(btoa(bytes));
}

/** The forms a row takes through analysis and check. */
export function sampleRows(): EntryRow[] {
  const base = (k: number): EntryObject => ({
    id: `warmup-${k}`, filename: `${k}.wav`, relativePath: `warmup/${k}.wav`,
    measuredLevelDb: -20.3 - k, measuredAsLufs: k % 2 === 0, measuredLufsApproximate: k === 2,
    measuredPeakDb: -3.2 - k, appliedGainDb: 2.3 + k, predictedPeakDb: -0.9 + k * 0.1,
    groupKey: "warmup", groupLevelDb: -21.4, userOffsetDb: k === 1 ? 0.5 : 0, excluded: false,
    status: "analyzed", statusMessage: "", isSilentTrack: false, targetLabel: "", planReason: "",
    loudnessRangeLu: 6.1, maxMomentaryLufs: -12.2, maxShortTermLufs: -15.3, silenceReason: "",
  });
  const entries: EntryObject[] = [
    base(0),
    { ...base(1), status: "warning", statusMessage: "clipping", planReason: "gain pulled back to the peak ceiling" },
    { ...base(2), status: "done", processed: check(-23.1, true, false) },
    { ...base(3), status: "done", processed: check(-21.6, false, true), exported: check(-21.6, false, true), outputPath: "/warmup/3.wav" },
  ];
  return entries.map((entry, k): EntryRow => {
    const view: EntryView = { ...entry, waveform: sampleWaveform(k) };
    return { index: -1 - k, entry: signal(view) };
  });
}

const ignore = () => {};

/**
    Renders the sample rows into a box of their own, lays them out and takes them away again, all in
    this one task: nothing of them is ever painted, found or read. Once is enough: the first run of
    the code is what costs; later rounds cost 6-16 ms each, and what they gained was lost in the noise.
*/
export function warmUpRows(page: PageContext): void {
  const box = document.createElement("div");
  box.className = "table row-warmup";
  box.setAttribute("aria-hidden", "true");
  document.body.appendChild(box);
  try {
    render(
      <Page.Provider value={page}>
        {sampleRows().map((row, k) => (
          <EntryRowView key={k} row={row} position={k} selected={k === 0} focusable={false} stale={false}
            onSelect={ignore} onKeyDown={ignore} />
        ))}
      </Page.Provider>,
      box,
    );
    void box.offsetHeight;
  } finally {
    render(null, box);
    box.remove();
  }
}

/** Warms the rows up in the quiet after the first document is painted. */
export function RowWarmup() {
  const page = usePage();
  const shown = useComputed(() => page.store.controls.value.received).value;
  const done = useRef(false);
  useEffect(() => {
    if (!shown || done.current) return;
    let timer = 0;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => {
        done.current = true;
        warmUpRows(page);
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [shown]);
  return null;
}
