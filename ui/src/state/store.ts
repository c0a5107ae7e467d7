// The page's copy of the application state, held in signals so that a change re-renders only what
// reads it: one row's signal per entry, so an "entryAnalyzed" event touches one row.
//
// All methods run on the page's main thread, called by the connection as events arrive.
// "entryAnalyzed" events come faster than frames while a batch is analysed: they are held and
// applied together once per animation frame, so that a burst costs one render, not one each.
import { batch, computed, signal, type Signal } from "@preact/signals";
import type {
  BusyChangePayload,
  ChromeMetrics,
  EntryAnalyzedPayload,
  EntryObject,
  InitialisationValues,
  JobProgressPayload,
  LastExportObject,
  PreviewTransportPayload,
  SettingsObject,
  StateDocument,
  UiLanguageWord,
  UiThemeWord,
  UpdatePromptPayload,
} from "../native/protocol";
import { decodeWaveform } from "../lib/waveform";
import { hasLevel } from "../lib/format";
import { needsAttention, outcomeKind, severity } from "../lib/outcome";
import { isRenderCandidate, needsAnalysis, type EntryPresence } from "./actions";

export interface EntryView extends EntryObject {
  /** Decoded overview, kept from an earlier document when this one leaves it out. */
  waveform: Float32Array | null;
}

export interface EntryRow {
  readonly index: number;
  readonly entry: Signal<EntryView>;
}

export interface AppView {
  /** A state document has arrived; before that the page shows what the start-up data says. */
  received: boolean;
  busy: boolean;
  hasBatch: boolean;
  statusText: string;
  statusLevel: StateDocument["statusLevel"];
  jobKind: StateDocument["jobKind"];
  progressDone: number;
  progressTotal: number;
  cancellable: boolean;
  exportReady: boolean;
  batchPreviewed: boolean;
  paramsDirty: boolean;
  lastExport: LastExportObject | null;
  appVersion: string;
  settings: SettingsObject;
}

/** The view less the job's progress and the status line, which change with every "jobProgress". */
export type AppControls = Omit<AppView, "progressDone" | "progressTotal" | "statusText" | "statusLevel">;

export interface RowEnv {
  busy: boolean;
  jobKind: StateDocument["jobKind"];
  peakCeilingDb: number;
  gainMode: SettingsObject["gainMode"];
  silenceThresholdDbfs: number;
  /** The target of the mode in use, for each row's level bar. */
  targetDb: number;
  truePeak: boolean;
}

export type SortKey = "none" | "level" | "gain" | "status";
export interface SortOrder {
  key: SortKey;
  descending: boolean;
}

/** Running counts over the whole batch, for the header's buttons and the attention filter. */
export interface EntryCounts {
  needsAnalysis: number;
  renderCandidates: number;
  attention: number;
}

/**
    Rows in view whose entries one frame applies at most. The analysis pool's workers often finish
    together, and a burst of rows in view rendered, laid out and painted in one frame made it miss
    the next; the rest of the burst follows in the frames after (each row at most once, however often
    it is reported, so the table is never more frames behind than it has rows in view). Rows out of
    view cost next to nothing and are applied at once.
*/
export const SHOWN_ROWS_PER_FRAME = 1;

const NO_COUNTS: EntryCounts = { needsAnalysis: 0, renderCandidates: 0, attention: 0 };

function tally(counts: EntryCounts, entry: EntryObject, sign: 1 | -1): void {
  if (needsAnalysis(entry)) counts.needsAnalysis += sign;
  if (isRenderCandidate(entry)) counts.renderCandidates += sign;
  if (needsAttention(outcomeKind(entry))) counts.attention += sign;
}

function sameCounts(a: EntryCounts, b: EntryCounts): boolean {
  return a.needsAnalysis === b.needsAnalysis && a.renderCandidates === b.renderCandidates && a.attention === b.attention;
}

export interface StoreOptions {
  /** Runs the function before the next paint; the page's animation frame unless a test sets it. */
  scheduleFrame?: (run: () => void) => void;
}

function nextFrame(run: () => void): void {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => run());
  else setTimeout(run, 16);
}

export type UpdateDialogState = { kind: "checking" } | UpdatePromptPayload;

export const IDLE_TRANSPORT: PreviewTransportPayload = { id: "", lane: "before", playing: false, position: 0 };

/** The settings a fresh install starts with, shown until the first document arrives. */
export function defaultSettings(theme: UiThemeWord = "light", language: UiLanguageWord = "zh"): SettingsObject {
  return {
    targetMode: "rms", targetRmsDbfs: -18, targetLufs: -23,
    detentSlotsRms: [-23, -20, -18], detentSlotsLufs: [-24, -23, -18],
    customTargetsRms: [], customTargetsLufs: [],
    maxGainUpDb: 24, maxGainDownDb: 24, silenceThresholdDbfs: -60,
    useTruePeakForWarning: true, enforcePeakCeiling: true, peakCeilingDb: -1, limitPeaks: false,
    processedToleranceDb: 0.5, gainMode: "track", exportVerify: "csv", exportFormat: "wav",
    exportBitDepth: "source", namingMode: "keep", outputDirectory: "",
    followSystemTheme: true, uiTheme: theme, uiLanguage: language, keepTags: true,
  };
}

function initialView(init?: Partial<InitialisationValues>): AppView {
  const settings = defaultSettings(init?.uiTheme ?? "light", init?.uiLanguage ?? "zh");
  if (init?.followSystemTheme !== undefined) settings.followSystemTheme = init.followSystemTheme;
  return {
    received: false, busy: false, hasBatch: false, statusText: "", statusLevel: "idle",
    jobKind: "none", progressDone: 0, progressTotal: 0, cancellable: false, exportReady: false,
    batchPreviewed: false, paramsDirty: false, lastExport: null,
    appVersion: init?.appVersion ?? "", settings,
  };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function sameCheck(a: EntryObject["processed"], b: EntryObject["processed"]): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return a.levelDb === b.levelDb && a.asLufs === b.asLufs && a.peakDb === b.peakDb &&
    a.deviationDb === b.deviationDb && a.withinTolerance === b.withinTolerance &&
    a.overCeiling === b.overCeiling && a.clipped === b.clipped && a.message === b.message &&
    a.limiterReductionDb === b.limiterReductionDb && a.limitedShare === b.limitedShare;
}

const PLAIN_KEYS: ReadonlyArray<keyof EntryObject> = [
  "id", "filename", "relativePath", "measuredLevelDb", "measuredAsLufs", "measuredLufsApproximate",
  "measuredPeakDb", "appliedGainDb", "predictedPeakDb", "groupKey", "groupLevelDb", "userOffsetDb",
  "excluded", "outputPath", "status", "statusMessage", "isSilentTrack", "targetLabel", "planReason",
  "loudnessRangeLu", "maxMomentaryLufs", "maxShortTermLufs", "silenceReason",
];

function sameEntry(a: EntryView, b: EntryView): boolean {
  for (const key of PLAIN_KEYS) if (a[key] !== b[key]) return false;
  return a.waveform === b.waveform && sameCheck(a.processed, b.processed) && sameCheck(a.exported, b.exported);
}

function sameFile(a: EntryObject, b: EntryObject): boolean {
  return a.filename === b.filename && a.relativePath === b.relativePath;
}

export class AppStore {
  readonly app: Signal<AppView>;
  readonly rows = signal<readonly EntryRow[]>([]);
  /** The last document left the entries out; rows show their earlier values until a full one. */
  readonly entriesStale = signal(false);
  readonly transport = signal<PreviewTransportPayload>(IDLE_TRANSPORT);
  readonly update = signal<UpdateDialogState | null>(null);
  readonly chrome = signal<ChromeMetrics | null>(null);
  readonly selectedId = signal<string | null>(null);
  readonly sort = signal<SortOrder>({ key: "none", descending: false });
  readonly attentionOnly = signal(false);

  readonly language = computed<UiLanguageWord>(() => this.app.value.settings.uiLanguage);
  readonly theme = computed<UiThemeWord>(() => this.app.value.settings.uiTheme);
  readonly entries = computed<EntryView[]>(() => this.rows.value.map((row) => row.entry.value));
  /**
      What the header, the panels and the notices read: the same object while only the progress or
      the status line changes, so that the events of a running job re-render the status bar alone.
  */
  readonly controls = computed<AppControls>(() => {
    const { progressDone: _done, progressTotal: _total, statusText: _text, statusLevel: _level, ...next } = this.app.value;
    const prev = this.lastControls;
    if (prev && (Object.keys(next) as Array<keyof AppControls>).every((k) => prev[k] === next[k])) return prev;
    this.lastControls = next;
    return next;
  });
  private lastControls: AppControls | null = null;
  /** What every row reads besides its entry; changes only when one of these values does. */
  readonly rowEnv = computed<RowEnv>(() => {
    const app = this.controls.value;
    const s = app.settings;
    const next: RowEnv = {
      busy: app.busy,
      jobKind: app.jobKind,
      peakCeilingDb: s.peakCeilingDb,
      gainMode: s.gainMode,
      silenceThresholdDbfs: s.silenceThresholdDbfs,
      targetDb: s.targetMode === "lufs" ? s.targetLufs : s.targetRmsDbfs,
      truePeak: s.useTruePeakForWarning,
    };
    const prev = this.lastRowEnv;
    if (prev && (Object.keys(next) as Array<keyof RowEnv>).every((k) => prev[k] === next[k])) return prev;
    this.lastRowEnv = next;
    return next;
  });
  private lastRowEnv: RowEnv | null = null;

  /**
      Kept per changed entry, not counted over the batch: while a batch is analysed each frame
      changes a few entries, and what reads these must not walk (or subscribe to) every row.
  */
  readonly counts = signal<EntryCounts>(NO_COUNTS);
  /** Rows that need attention: warnings, files off target or over the ceiling, failures. */
  readonly attentionCount = computed<number>(() => this.counts.value.attention);
  /** Booleans, so that the header re-renders when one flips, not on every count. */
  private readonly anyToAnalyze = computed(() => this.counts.value.needsAnalysis > 0);
  private readonly anyToRender = computed(() => this.counts.value.renderCandidates > 0);
  readonly presence = computed<EntryPresence>(() => ({ anyToAnalyze: this.anyToAnalyze.value, anyToRender: this.anyToRender.value }));

  /**
      The rows in the order shown, by batch index. Unsorted and unfiltered it is the batch order and
      reads no entry, so that a change to one entry does not re-order the table.
  */
  readonly viewOrder = computed<readonly number[]>(() => {
    const rows = this.rows.value;
    const { key, descending } = this.sort.value;
    const filter = this.attentionOnly.value;
    if (key === "none" && !filter) return this.identityOrder(rows.length);
    let order = rows.map((row) => row.index);
    if (filter) order = order.filter((i) => needsAttention(outcomeKind(rows[i].entry.value)));
    if (key !== "none") {
      const value = (i: number): number => {
        const e = rows[i].entry.value;
        if (key === "status") return severity(outcomeKind(e));
        if (!hasLevel(e.measuredLevelDb)) return Number.NaN;
        return key === "level" ? e.measuredLevelDb : e.appliedGainDb;
      };
      const values = new Map(order.map((i) => [i, value(i)]));
      const sign = descending ? -1 : 1;
      order.sort((a, b) => {
        const va = values.get(a)!, vb = values.get(b)!;
        // Rows without a value go last either way; ties keep the batch order.
        if (Number.isNaN(va) || Number.isNaN(vb)) return Number.isNaN(va) === Number.isNaN(vb) ? a - b : Number.isNaN(va) ? 1 : -1;
        return va === vb ? a - b : (va - vb) * sign;
      });
    }
    return order;
  });
  private identity: number[] = [];
  private identityOrder(length: number): readonly number[] {
    if (this.identity.length !== length) this.identity = Array.from({ length }, (_, i) => i);
    return this.identity;
  }

  /** Asked when the page knows its rows are incomplete; the connection fetches a full document. */
  onRefreshNeeded: () => void = () => {};

  /** Set in development builds only; shown beside the version. */
  readonly devBuildId: string;

  /** Entries that arrived since the last frame, by batch index; the latest of each wins. */
  private readonly pendingEntries = new Map<number, EntryAnalyzedPayload>();
  private frameRequested = false;
  private shownRows: ReadonlySet<number> = new Set();
  private readonly scheduleFrame: (run: () => void) => void;

  constructor(init?: Partial<InitialisationValues>, options: StoreOptions = {}) {
    this.app = signal(initialView(init));
    this.devBuildId = init?.devBuildId ?? "";
    this.scheduleFrame = options.scheduleFrame ?? nextFrame;
  }

  /** A full or light document from "appStateChanged" or from getAppState. */
  applyStateDocument(doc: StateDocument, options: { fromRefresh?: boolean } = {}): void {
    if (!isObject(doc) || !isObject(doc.settings)) return;
    batch(() => {
      // Entries that arrived before this document are older than it.
      this.flushEntries();
      this.app.value = {
        received: true,
        busy: doc.busy === true,
        hasBatch: doc.hasBatch === true,
        statusText: typeof doc.statusText === "string" ? doc.statusText : "",
        statusLevel: doc.statusLevel,
        jobKind: doc.jobKind,
        progressDone: doc.progressDone | 0,
        progressTotal: doc.progressTotal | 0,
        cancellable: doc.cancellable === true,
        exportReady: doc.exportReady === true,
        batchPreviewed: doc.batchPreviewed === true,
        paramsDirty: doc.paramsDirty === true,
        lastExport: isObject(doc.lastExport) ? doc.lastExport : null,
        appVersion: typeof doc.appVersion === "string" ? doc.appVersion : this.app.value.appVersion,
        settings: { ...this.app.value.settings, ...doc.settings },
      };
      if (doc.entriesOmitted === true) {
        this.applyOmittedEntries(doc.hasBatch === true);
      } else {
        const entries = Array.isArray(doc.entries) ? doc.entries : [];
        const missingWaveform = this.reconcileRows(entries);
        this.entriesStale.value = false;
        if (missingWaveform && !options.fromRefresh) this.onRefreshNeeded();
      }
      this.keepSelectionValid();
    });
  }

  applyBusyChanged(payload: BusyChangePayload): void {
    if (!isObject(payload)) return;
    this.app.value = {
      ...this.app.value,
      busy: payload.busy === true,
      hasBatch: payload.hasBatch === true,
      jobKind: payload.jobKind,
    };
  }

  applyJobProgress(payload: JobProgressPayload): void {
    if (!isObject(payload)) return;
    this.app.value = {
      ...this.app.value,
      busy: payload.busy === true,
      cancellable: payload.cancellable === true,
      progressDone: payload.progressDone | 0,
      progressTotal: payload.progressTotal | 0,
      statusText: typeof payload.statusText === "string" ? payload.statusText : this.app.value.statusText,
      statusLevel: payload.statusLevel,
    };
  }

  /** Holds the entry until the next frame; see flushEntries. */
  applyEntryAnalyzed(payload: EntryAnalyzedPayload): void {
    if (!isObject(payload) || !isObject(payload.entry) || !Number.isInteger(payload.index)) return;
    this.pendingEntries.set(payload.index, payload);
    this.requestFlush();
  }

  /** The batch indexes of the rows the table has in its document; it says so after each render. */
  setShownRows(indexes: readonly number[]): void {
    this.shownRows = new Set(indexes);
  }

  private requestFlush(): void {
    if (this.frameRequested) return;
    this.frameRequested = true;
    this.scheduleFrame(() => {
      this.frameRequested = false;
      this.flushEntries(SHOWN_ROWS_PER_FRAME);
      if (this.pendingEntries.size > 0) this.requestFlush();
    });
  }

  /**
      Applies the held entries in one batch, so that the rows they touch re-render once: all of
      them, or at most `shownLimit` of the rows the table shows (the others wait for a later frame).
  */
  flushEntries(shownLimit = Infinity): void {
    if (this.pendingEntries.size === 0) return;
    const payloads: EntryAnalyzedPayload[] = [];
    let shown = 0;
    for (const [index, payload] of this.pendingEntries) {
      if (this.shownRows.has(index) && shown++ >= shownLimit) continue;
      payloads.push(payload);
      this.pendingEntries.delete(index);
    }
    let unknown = false;
    batch(() => {
      const rows = this.rows.value;
      const counts = { ...this.counts.value };
      for (const payload of payloads) {
        const row = rows[payload.index];
        if (!row) {
          unknown = true;
          continue;
        }
        const view = this.makeView(payload.entry, row.entry.value);
        if (sameEntry(view, row.entry.value)) continue;
        tally(counts, row.entry.value, -1);
        tally(counts, view, 1);
        row.entry.value = view;
      }
      this.setCounts(counts);
    });
    // An entry the page has not seen yet: only a full document can place it.
    if (unknown) this.onRefreshNeeded();
  }

  applyTransport(payload: PreviewTransportPayload): void {
    if (!isObject(payload)) return;
    const position = Number(payload.position);
    this.transport.value = {
      id: typeof payload.id === "string" ? payload.id : "",
      lane: payload.lane === "after" ? "after" : "before",
      playing: payload.playing === true,
      position: Number.isFinite(position) ? Math.min(1, Math.max(0, position)) : 0,
    };
  }

  applyUpdatePrompt(payload: UpdatePromptPayload): void {
    if (!isObject(payload)) return;
    if (payload.kind !== "available" && payload.kind !== "latest" && payload.kind !== "failed") return;
    this.update.value = { ...payload };
  }

  applyChromeMetrics(metrics: ChromeMetrics): void {
    if (!isObject(metrics)) return;
    const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? Math.round(v) : 0);
    this.chrome.value = {
      titleBarInset: n(metrics.titleBarInset),
      windowChromeHeight: n(metrics.windowChromeHeight),
      workAreaWidth: n(metrics.workAreaWidth),
      workAreaHeight: n(metrics.workAreaHeight),
    };
  }

  private applyOmittedEntries(hasBatch: boolean): void {
    if (!hasBatch) {
      this.rows.value = [];
      this.setCounts({ ...NO_COUNTS });
      this.entriesStale.value = false;
      return;
    }
    this.entriesStale.value = true;
    this.onRefreshNeeded();
  }

  private makeView(entry: EntryObject, previous: EntryView | undefined): EntryView {
    let waveform: Float32Array | null = null;
    if (typeof entry.waveformPeaks64 === "string" && entry.waveformPeaks64 !== "") {
      if (previous && previous.waveformPeaks64 === entry.waveformPeaks64) waveform = previous.waveform;
      else waveform = decodeWaveform(entry.waveformPeaks64);
    } else if (previous && sameFile(previous, entry)) {
      waveform = previous.waveform;
    }
    const view: EntryView = { ...entry, planReason: typeof entry.planReason === "string" ? entry.planReason : "", waveform };
    // Keep the text only to recognise an unchanged waveform cheaply.
    view.waveformPeaks64 = waveform ? (entry.waveformPeaks64 ?? previous?.waveformPeaks64) : undefined;
    return view;
  }

  /** Reuses rows whose entry is unchanged; answers whether a measured entry lacks its waveform. */
  private reconcileRows(entries: readonly EntryObject[]): boolean {
    const old = this.rows.value;
    let structureChanged = entries.length !== old.length;
    let missingWaveform = false;
    const next: EntryRow[] = new Array(entries.length);
    for (let i = 0; i < entries.length; i++) {
      const entry = entries[i];
      if (!isObject(entry)) {
        next[i] = old[i] ?? { index: i, entry: signal(this.makeView(placeholderEntry(i), undefined)) };
        continue;
      }
      const prevRow = old[i];
      const view = this.makeView(entry, prevRow?.entry.value);
      if (prevRow) {
        if (!sameEntry(view, prevRow.entry.value)) prevRow.entry.value = view;
        next[i] = prevRow;
      } else {
        next[i] = { index: i, entry: signal(view) };
        structureChanged = true;
      }
      if (!view.waveform && !view.isSilentTrack && hasLevel(view.measuredLevelDb)) missingWaveform = true;
    }
    if (structureChanged) this.rows.value = next;
    const counts = { ...NO_COUNTS };
    for (const row of next) tally(counts, row.entry.value, 1);
    this.setCounts(counts);
    return missingWaveform;
  }

  private setCounts(counts: EntryCounts): void {
    if (!sameCounts(counts, this.counts.value)) this.counts.value = counts;
  }

  private keepSelectionValid(): void {
    const id = this.selectedId.value;
    if (id === null) return;
    const index = Number(id);
    if (!Number.isInteger(index) || index >= this.rows.value.length) this.selectedId.value = null;
  }
}

function placeholderEntry(index: number): EntryObject {
  return {
    id: String(index), filename: "", relativePath: "", measuredLevelDb: -100, measuredAsLufs: false,
    measuredLufsApproximate: false, measuredPeakDb: -100, appliedGainDb: 0, predictedPeakDb: -100,
    groupKey: "", groupLevelDb: -100, userOffsetDb: 0, excluded: false, status: "pending",
    statusMessage: "", isSilentTrack: false, targetLabel: "", planReason: "",
    loudnessRangeLu: 0, maxMomentaryLufs: -100, maxShortTermLufs: -100, silenceReason: "",
  };
}
