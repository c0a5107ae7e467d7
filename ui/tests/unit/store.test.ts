import { describe, expect, it, vi } from "vitest";
import { effect } from "@preact/signals";
import { AppStore, SHOWN_ROWS_PER_FRAME } from "../../src/state/store";
import { isRenderCandidate, needsAnalysis } from "../../src/state/actions";
import { needsAttention, outcomeKind } from "../../src/lib/outcome";
import { buildLightDocument, buildScenario, scenarioState } from "../fixtures/scenarios";
import { makeEntryObject, makeStateDocument, sentWaveformFilter } from "../fixtures/nativeModel";

function storeWith(name: Parameters<typeof buildScenario>[0], options = {}) {
  // Frames run when the test says so.
  const frames: Array<() => void> = [];
  const store = new AppStore(undefined, { scheduleFrame: (run) => frames.push(run) });
  const refresh = vi.fn();
  store.onRefreshNeeded = refresh;
  store.applyStateDocument(buildScenario(name, options));
  const runFrame = () => { for (const run of frames.splice(0)) run(); };
  return { store, refresh, frames, runFrame };
}

/** Counts how often a signal-reading function re-runs. */
function renders(read: () => unknown): () => number {
  let count = -1;
  effect(() => { read(); count++; });
  return () => count;
}

describe("state documents", () => {
  it("applies a full document: fields, settings and one row per entry with its waveform", () => {
    const { store, refresh } = storeWith("previewed", { language: "en" });
    const app = store.app.value;
    expect(app).toMatchObject({ received: true, busy: false, hasBatch: true, exportReady: true, batchPreviewed: true });
    expect(app.statusText).toMatch(/^Checked 6, on target \d, .*ready to export$/);
    expect(app.settings).toMatchObject({ targetMode: "lufs", targetLufs: -23, uiLanguage: "en", uiTheme: "light" });
    const entries = store.entries.value;
    expect(entries.map((e) => e.id)).toEqual(["0", "1", "2", "3", "4", "5", "6", "7"]);
    expect(entries[3]).toMatchObject({ isSilentTrack: true, status: "skipped" });
    expect(entries[0].processed).toMatchObject({ withinTolerance: true });
    expect(entries.every((e) => e.waveform?.length === 512)).toBe(true);
    expect(refresh).not.toHaveBeenCalled();
  });

  it("keeps waveforms that a later document leaves out, and drops them when the file at a position changes", () => {
    const state = scenarioState("analysed");
    const sent: string[] = [];
    const store = new AppStore();
    store.onRefreshNeeded = vi.fn();
    store.applyStateDocument(makeStateDocument(state, sentWaveformFilter(sent)));
    const first = store.entries.value[1].waveform;
    const second = makeStateDocument(state, sentWaveformFilter(sent));
    expect(second.entries.some((e) => e.waveformPeaks64 !== undefined)).toBe(false);
    store.applyStateDocument(second);
    expect(store.entries.value[1].waveform).toBe(first);
    expect(store.onRefreshNeeded).not.toHaveBeenCalled();

    // Entry 2 moves to position 1: the native side sends it again, and the page shows that one.
    [state.entries[1], state.entries[2]] = [state.entries[2], state.entries[1]];
    store.applyStateDocument(makeStateDocument(state, sentWaveformFilter(sent)));
    expect(store.entries.value[1].filename).toBe("03 Slow Tide.wav");
    expect(store.entries.value[1].waveform).not.toBe(first);
  });

  it("asks for a full document when a measured entry arrives without a waveform the page never had", () => {
    const doc = buildScenario("analysed");
    for (const e of doc.entries) delete e.waveformPeaks64;
    const store = new AppStore();
    const refresh = vi.fn();
    store.onRefreshNeeded = refresh;
    store.applyStateDocument(doc, { fromRefresh: true });
    expect(refresh).not.toHaveBeenCalled();
    store.applyStateDocument(doc);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it("keeps the rows of a light document, marks them stale and asks for the entries", () => {
    const { store, refresh } = storeWith("previewed");
    const rows = store.rows.value;
    store.applyStateDocument(buildLightDocument("analysed"));
    expect(store.rows.value).toBe(rows);
    expect(store.entriesStale.value).toBe(true);
    expect(store.app.value).toMatchObject({ jobKind: "none", lastExport: null, exportReady: false });
    expect(refresh).toHaveBeenCalledTimes(1);

    store.applyStateDocument(buildScenario("analysed"), { fromRefresh: true });
    expect(store.entriesStale.value).toBe(false);
    expect(store.entries.value[0].processed).toBeUndefined();
  });

  it("empties the table for a light document of an empty batch", () => {
    const { store, refresh } = storeWith("analysed");
    store.applyStateDocument(buildLightDocument("empty"));
    expect(store.rows.value).toHaveLength(0);
    expect(store.entriesStale.value).toBe(false);
    expect(refresh).not.toHaveBeenCalled();
  });

  it("re-renders only rows whose entry changed when a full document repeats the others", () => {
    const { store } = storeWith("analysed");
    const rowRenders = store.rows.value.map((row) => renders(() => row.entry.value));
    const list = renders(() => store.rows.value);
    const state = scenarioState("analysed");
    state.entries[2].userOffsetDb = 2;
    store.applyStateDocument(makeStateDocument(state));
    expect(rowRenders.map((count) => count())).toEqual([0, 0, 1, 0, 0, 0, 0, 0]);
    expect(list()).toBe(0);
  });

  it("ignores documents that are not objects with settings", () => {
    const { store } = storeWith("analysed");
    const before = store.app.value;
    store.applyStateDocument(null as never);
    store.applyStateDocument({ busy: true } as never);
    expect(store.app.value).toBe(before);
  });
});

describe("events", () => {
  it("entryAnalyzed replaces one row and leaves the others alone", () => {
    const { store, refresh, runFrame } = storeWith("analyzing", { language: "en" });
    const done = scenarioState("analysed", { language: "en" });
    const others = store.rows.value.filter((r) => r.index !== 6).map((r) => r.entry.value);
    expect(store.entries.value[6].status).toBe("pending");
    store.applyEntryAnalyzed({ index: 6, entry: makeEntryObject(done.entries[6], 6, true) });
    runFrame();
    expect(store.entries.value[6]).toMatchObject({ status: "analyzed", measuredLevelDb: -23.4 });
    expect(store.entries.value[6].waveform).toHaveLength(512);
    expect(store.rows.value.filter((r) => r.index !== 6).map((r) => r.entry.value)).toEqual(others);
    expect(refresh).not.toHaveBeenCalled();
  });

  it("entryAnalyzed for a position the page has not seen asks for the entries", () => {
    const { store, refresh, runFrame } = storeWith("analysed");
    const done = scenarioState("analysed");
    store.applyEntryAnalyzed({ index: 8, entry: makeEntryObject(done.entries[0], 8, true) });
    runFrame();
    expect(store.rows.value).toHaveLength(8);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it("entryAnalyzed events within one frame are applied together, the latest of each row winning", () => {
    const { store, frames, runFrame } = storeWith("analyzing", { language: "en" });
    const done = scenarioState("analysed", { language: "en" });
    const pending = store.rows.value.filter((r) => r.entry.value.status === "pending").map((r) => r.index);
    expect(pending.length).toBeGreaterThan(1);
    const tableRuns = renders(() => store.entries.value);
    const rowRuns = pending.map((i) => renders(() => store.rows.value[i].entry.value));
    const first = pending[0];
    // The first pending row is reported twice: first still processing, then done.
    store.applyEntryAnalyzed({ index: first, entry: { ...makeEntryObject(done.entries[first], first, true), status: "processing" } });
    for (const i of pending) store.applyEntryAnalyzed({ index: i, entry: makeEntryObject(done.entries[i], i, true) });
    expect(frames).toHaveLength(1);
    expect(store.entries.value[first].status).toBe("pending");
    expect(tableRuns()).toBe(0);
    runFrame();
    expect(tableRuns()).toBe(1);
    expect(rowRuns.map((runs) => runs())).toEqual(pending.map(() => 1));
    for (const i of pending) {
      const sent = makeEntryObject(done.entries[i], i, true);
      expect(store.entries.value[i]).toMatchObject({ status: sent.status, measuredLevelDb: sent.measuredLevelDb });
      expect(sent.status).not.toBe("pending");
    }
    // The next event asks for a new frame.
    store.applyEntryAnalyzed({ index: first, entry: makeEntryObject(done.entries[first], first, true) });
    expect(frames).toHaveLength(1);
  });

  it("a flush of one entry keeps the batch's counts without reading the other rows", () => {
    const { store, runFrame } = storeWith("analyzing", { language: "en" });
    const done = scenarioState("analysed", { language: "en" });
    const index = store.rows.value.find((r) => r.entry.value.status === "pending")!.index;
    const header = renders(() => [store.attentionCount.value, store.presence.value]);
    // Counts the reads of every other row's signal from here on.
    let otherReads = 0;
    for (const row of store.rows.value) {
      if (row.index === index) continue;
      const proto = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(row.entry), "value")!;
      Object.defineProperty(row.entry, "value", {
        get() { otherReads++; return proto.get!.call(this); },
        set(v) { proto.set!.call(this, v); },
      });
    }
    store.applyEntryAnalyzed({ index, entry: makeEntryObject(done.entries[index], index, true) });
    runFrame();
    expect(store.attentionCount.value).toBeGreaterThanOrEqual(0);
    expect(otherReads).toBe(0);
    expect(header()).toBe(0);
  });

  it("keeps the counts equal to a count over all entries through events and documents", () => {
    const { store, runFrame } = storeWith("analyzing", { language: "en" });
    const recount = () => {
      const entries = store.entries.value;
      return {
        needsAnalysis: entries.filter(needsAnalysis).length,
        renderCandidates: entries.filter(isRenderCandidate).length,
        attention: entries.filter((e) => needsAttention(outcomeKind(e))).length,
      };
    };
    expect(store.counts.value).toEqual(recount());
    const done = scenarioState("analysed", { language: "en" });
    store.rows.value.forEach((row) => {
      store.applyEntryAnalyzed({ index: row.index, entry: makeEntryObject(done.entries[row.index], row.index, true) });
      runFrame();
      expect(store.counts.value).toEqual(recount());
    });
    expect(store.counts.value.needsAnalysis).toBe(0);
    expect(store.presence.value).toEqual({ anyToAnalyze: false, anyToRender: true });
    for (const name of ["previewed", "analyzing", "empty"] as const) {
      store.applyStateDocument(buildScenario(name, { language: "en" }));
      expect(store.counts.value).toEqual(recount());
    }
    store.applyStateDocument(buildScenario("analysed", { language: "en" }));
    store.applyStateDocument(buildLightDocument("empty"));
    expect(store.counts.value).toEqual({ needsAnalysis: 0, renderCandidates: 0, attention: 0 });
  });

  it("spreads a burst of results for rows in view over frames, and applies rows out of view at once", () => {
    const { store, frames, runFrame } = storeWith("analyzing", { language: "en", files: 20 });
    const done = scenarioState("analysed", { language: "en", files: 20 });
    const pending = store.rows.value.filter((r) => r.entry.value.status === "pending").map((r) => r.index);
    expect(pending.length).toBe(10);
    const inView = pending.slice(0, 7);
    const outOfView = pending.slice(7);
    store.setShownRows([...pending.slice(0, 7).map((i) => i - 7), ...inView]);
    for (const i of pending) store.applyEntryAnalyzed({ index: i, entry: makeEntryObject(done.entries[i], i, true) });
    const applied = (indexes: number[]) => indexes.filter((i) => store.entries.value[i].status !== "pending").length;
    const perFrame: number[] = [];
    while (frames.length > 0) {
      const before = applied(inView);
      runFrame();
      perFrame.push(applied(inView) - before);
      expect(applied(outOfView)).toBe(outOfView.length);
    }
    const frameCount = Math.ceil(inView.length / SHOWN_ROWS_PER_FRAME);
    expect(perFrame).toEqual(Array.from({ length: frameCount }, (_, k) => Math.min(SHOWN_ROWS_PER_FRAME, inView.length - k * SHOWN_ROWS_PER_FRAME)));
    expect(frameCount).toBeGreaterThan(1);
    expect(store.counts.value.needsAnalysis).toBe(0);

    // A state document is the newer word: what is held is applied before it, all of it.
    for (const i of inView) store.applyEntryAnalyzed({ index: i, entry: { ...makeEntryObject(done.entries[i], i, true), userOffsetDb: 7.25 } });
    const doc = buildScenario("analysed", { language: "en", files: 20 });
    store.applyStateDocument(doc);
    runFrame();
    expect(inView.map((i) => store.entries.value[i].userOffsetDb)).toEqual(inView.map((i) => doc.entries[i].userOffsetDb));
    expect(inView.every((i) => doc.entries[i].userOffsetDb !== 7.25)).toBe(true);
  });

  it("a state document applies the entries held before it, so that it stays the newer word", () => {
    const { store, runFrame } = storeWith("analyzing", { language: "en" });
    const done = scenarioState("analysed", { language: "en" });
    const index = store.rows.value.findIndex((r) => r.entry.value.status === "pending");
    store.applyEntryAnalyzed({ index, entry: makeEntryObject(done.entries[index], index, true) });
    store.applyStateDocument(buildScenario("analyzing", { language: "en" }));
    expect(store.entries.value[index].status).toBe("pending");
    runFrame();
    expect(store.entries.value[index].status).toBe("pending");
  });

  it.each([
    [{ id: "2", lane: "after", playing: true, position: 0.25 }, { id: "2", lane: "after", playing: true, position: 0.25 }],
    [{ id: "1", lane: "After", playing: false, position: 1.2 }, { id: "1", lane: "before", playing: false, position: 1 }],
    [{ id: "", lane: "before", playing: false, position: Number.NaN }, { id: "", lane: "before", playing: false, position: 0 }],
  ])("previewTransport %j is held as %j", (payload, expected) => {
    const store = new AppStore();
    store.applyTransport(payload as never);
    expect(store.transport.value).toEqual(expected);
  });

  it("busy changes and job progress update the top-level fields only", () => {
    const { store } = storeWith("previewed");
    const rows = store.rows.value;
    store.applyBusyChanged({ busy: true, hasBatch: true, jobKind: "export" });
    store.applyJobProgress({ busy: true, cancellable: true, progressDone: 2, progressTotal: 6, statusText: "Processing… 2 / 6", statusLevel: "busy" });
    expect(store.app.value).toMatchObject({
      busy: true, jobKind: "export", cancellable: true, progressDone: 2, progressTotal: 6,
      statusText: "Processing… 2 / 6", statusLevel: "busy", exportReady: true,
    });
    expect(store.rows.value).toBe(rows);
  });

  it("job progress changes the controls only when more than the progress and the status line changes", () => {
    const { store } = storeWith("analyzing");
    store.applyJobProgress({ busy: true, cancellable: true, progressDone: 4, progressTotal: 8, statusText: "4 / 8", statusLevel: "busy" });
    const controls = store.controls.value;
    const reads = renders(() => store.controls.value);
    for (let done = 5; done <= 8; done++)
      store.applyJobProgress({ busy: true, cancellable: true, progressDone: done, progressTotal: 8, statusText: `${done} / 8`, statusLevel: "busy" });
    expect(reads()).toBe(0);
    expect(store.controls.value).toBe(controls);
    expect(store.app.value.progressDone).toBe(8);
    store.applyJobProgress({ busy: true, cancellable: false, progressDone: 8, progressTotal: 8, statusText: "8 / 8", statusLevel: "busy" });
    expect(reads()).toBe(1);
    expect(store.controls.value).toMatchObject({ busy: true, cancellable: false });
    expect(store.controls.value).not.toHaveProperty("progressDone");
  });

  it("holds the update prompt of each kind and ignores unknown kinds", () => {
    const store = new AppStore();
    store.applyUpdatePrompt({ kind: "available", currentVersion: "0.8.3", latestVersion: "0.9.0", releaseNotes: "Fixes", downloadUrl: "https://x.example/a-win-setup.exe" });
    expect(store.update.value).toMatchObject({ kind: "available", latestVersion: "0.9.0" });
    store.applyUpdatePrompt({ kind: "later" } as never);
    expect(store.update.value).toMatchObject({ kind: "available" });
    store.applyUpdatePrompt({ kind: "failed", currentVersion: "0.8.3" });
    expect(store.update.value).toEqual({ kind: "failed", currentVersion: "0.8.3" });
  });
});
