// Which commands the page offers for a given state. The native side ignores commands it cannot
// carry out; the page disables them instead so that a click never silently does nothing.
import type { EntryObject } from "../native/protocol";
import type { AppControls, AppView } from "./store";

export interface BatchActions {
  addFiles: boolean;
  analyze: boolean;
  previewProcess: boolean;
  exportAll: boolean;
  cancel: boolean;
  clear: boolean;
  revealOutputFolder: boolean;
  revealExportReport: boolean;
  /** Settings commands are ignored while a job runs. */
  editSettings: boolean;
}

export interface EntryActions {
  offset: boolean;
  exclude: boolean;
  playBefore: boolean;
  playAfter: boolean;
  seek: boolean;
}

/** Entries the analysis would measure: pending and not found silent. */
export function needsAnalysis(entry: EntryObject): boolean {
  return entry.status === "pending" && !entry.isSilentTrack;
}

/** The native side's candidate rule: the preview process renders, and the export writes, the
    entries that are analyzed or warning. */
export function isRenderCandidate(e: EntryObject): boolean {
  return e.status === "analyzed" || e.status === "warning";
}

/** Whether any entry is one the analysis or the preview process would take. */
export interface EntryPresence {
  anyToAnalyze: boolean;
  anyToRender: boolean;
}

export function batchActions(app: AppControls, entries: readonly EntryObject[] | EntryPresence, entriesStale: boolean): BatchActions {
  const presence = Array.isArray(entries)
    ? { anyToAnalyze: entries.some(needsAnalysis), anyToRender: entries.some(isRenderCandidate) }
    : entries as EntryPresence;
  const idle = !app.busy;
  const withBatch = idle && app.hasBatch;
  const lastExport = app.lastExport;
  return {
    addFiles: idle,
    // After a target change the entries are left out, and every measured one went back to pending.
    analyze: withBatch && (entriesStale || presence.anyToAnalyze),
    previewProcess: withBatch && !entriesStale && presence.anyToRender,
    exportAll: withBatch && app.exportReady && !app.paramsDirty,
    cancel: app.busy && app.cancellable,
    clear: withBatch,
    revealOutputFolder: lastExport !== null || app.settings.outputDirectory !== "",
    revealExportReport: lastExport !== null && lastExport.reportFiles.length > 0,
    editSettings: idle,
  };
}

export function entryActions(app: Pick<AppView, "busy">, entry: EntryObject): EntryActions {
  const idle = !app.busy;
  const audible = !entry.isSilentTrack;
  return {
    offset: idle && audible,
    exclude: idle && audible,
    playBefore: idle && audible,
    playAfter: idle && audible && entry.status === "done",
    seek: idle && audible,
  };
}

export type NextStep = "add" | "analyze" | "preview" | "export" | "open" | "";

/**
    The step the user most likely wants next, drawn as the primary button. After an export that
    nothing has changed since (a change withdraws export), it is opening the folder, not exporting again.
*/
export function nextStep(app: AppControls, actions: BatchActions): NextStep {
  if (!app.hasBatch) return actions.addFiles ? "add" : "";
  if (actions.analyze) return "analyze";
  if (actions.exportAll) return app.lastExport && app.lastExport.exported > 0 && actions.revealOutputFolder ? "open" : "export";
  if (actions.previewProcess) return "preview";
  return "";
}
