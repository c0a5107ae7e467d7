// The bottom band: the native status line in its level's colour, and progress while a job runs.
// The last export's summary sits just above it.
import { useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { Icon } from "./Icon";
import { batchActions, nextStep } from "../state/actions";
import { baseName, formatClock, formatProgress, progressFraction } from "../lib/format";
import { entryOutcome } from "../lib/outcome";
import type { EntryView } from "../state/store";

/** The entry loaded for audition, with a button that stops it and unloads the file. */
function NowPlaying() {
  const { store, api } = usePage();
  const w = useWords();
  const t = store.transport.value;
  if (t.id === "") return null;
  const entry = store.rows.value[Number(t.id)]?.entry.value;
  const name = entry ? entry.filename || entry.relativePath : t.id;
  return (
    <span class={`now-playing ${t.playing ? "playing" : ""}`} data-testid="now-playing">
      <Icon name={t.playing ? "play" : "pause"} size={10} />
      <span class="np-name" title={name}>{name}</span>
      <span class="np-lane">{t.lane === "after" ? w.after : w.before}</span>
      <button type="button" class="mini" aria-label={w.stopPreview(name)} title={w.stopPreview(name)}
        data-testid="stop-preview" onClick={() => void api.stopPreview(true)}>
        <Icon name="stop" size={11} />
      </button>
    </span>
  );
}

export function StatusBar() {
  const { store } = usePage();
  const w = useWords();
  const app = store.app.value;
  const showProgress = app.busy;
  const determinate = app.progressTotal > 0;
  const fraction = progressFraction(app.progressDone, app.progressTotal);
  // A report error is the whole status line when nothing worse happened; the export strip shows it
  // in full, so the line says only what it is about.
  const last = app.lastExport;
  const text = last && last.reportError !== "" && app.statusText === last.reportError
    ? `${w.exported} ${last.exported} · ${w.reportNotWritten}` : app.statusText;
  return (
    <footer class={`statusbar level-${app.statusLevel}`} data-testid="status-bar">
      <span class="status-dot" aria-hidden="true" />
      <span class="status-text" role="status" aria-live="polite" title={app.statusText} data-testid="status-text">
        {text}
      </span>
      <NowPlaying />
      {showProgress && (
        <span class="progress-wrap">
          <span
            class={`progress ${determinate ? "" : "indeterminate"}`}
            role="progressbar"
            aria-label={w.progress}
            aria-valuemin={0}
            aria-valuemax={determinate ? app.progressTotal : undefined}
            aria-valuenow={determinate ? app.progressDone : undefined}
            data-testid="progress"
          >
            <span class="progress-fill" style={{ width: determinate ? `${fraction * 100}%` : undefined }} />
          </span>
          {determinate && <span class="progress-text" data-testid="progress-text">{formatProgress(app.progressDone, app.progressTotal)}</span>}
        </span>
      )}
      {app.appVersion && (
        <span class="version" aria-hidden="true">v{app.appVersion}{store.devBuildId && ` · ${store.devBuildId}`}</span>
      )}
    </footer>
  );
}

/** Extension of a path's file name, upper-cased ("FLAC"), or "" when it has none. */
function extensionOf(path: string): string {
  const name = baseName(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toUpperCase() : "";
}

/** Files the export wrote in another format than their source, by change ("FLAC → WAV"). */
export function formatChanges(entries: readonly EntryView[]): Array<{ from: string; to: string; count: number }> {
  const changes = new Map<string, { from: string; to: string; count: number }>();
  for (const e of entries) {
    if (!e.outputPath) continue;
    const from = extensionOf(e.filename || e.relativePath), to = extensionOf(e.outputPath);
    if (!from || !to || from === to) continue;
    const key = `${from}>${to}`;
    const change = changes.get(key) ?? { from, to, count: 0 };
    change.count++;
    changes.set(key, change);
  }
  return [...changes.values()];
}

/** After an export: where it went, what the report is, what was not written and why. */
export function LastExportStrip() {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.controls.value;
  const [notice, setNotice] = useState<string | null>(null);
  // The details take room a small window needs for the table: there they start folded.
  const [open, setOpen] = useState(() => window.innerHeight >= 560);
  const last = app.lastExport;
  if (!last) return null;
  const entries = store.entries.value;
  const env = store.rowEnv.value;
  const actions = batchActions(app, store.presence.value, store.entriesStale.value);
  const openIsNext = nextStep(app, actions) === "open";
  const reveal = async (which: "folder" | "report") => {
    const shown = which === "folder" ? await api.revealOutputFolder() : await api.revealExportReport();
    setNotice(shown === false ? w.revealFailed : null);
  };
  const chip = (label: string, count: number, tone: string, testId: string, always = false) =>
    count > 0 || always ? (
      <span class={`count-chip ${tone}`} data-testid={testId}>
        <span class="count-label">{label}</span> <b>{count}</b>
      </span>
    ) : null;
  const when = formatClock(last.completedAtMs, app.settings.uiLanguage);
  const notWritten = entries.filter((e) => !e.outputPath);
  const changes = formatChanges(entries);
  const report = last.reportFiles[0] ?? "";
  const folder = last.exportFolder || last.outputDirectory;
  return (
    <section class="last-export" aria-label={w.lastExport} data-testid="last-export">
      <div class="le-line">
        <span class="le-where" data-testid="le-folder" title={folder}>
          <Icon name="export" size={13} />
          <span>{w.exportedTo} <b class="le-name">{baseName(folder)}</b></span>
          {when && <span class="muted le-when"> · {when}</span>}
        </span>
        <span class="le-buttons">
          <button type="button" class={`btn small ${openIsNext ? "primary" : ""}`} disabled={!actions.revealOutputFolder}
            data-testid="reveal-folder" title={folder} onClick={() => void reveal("folder")}>
            <Icon name="folder" size={13} /><span>{w.revealOutputFolder}</span>
          </button>
          <button type="button" class="btn small" disabled={!actions.revealExportReport} data-testid="reveal-report"
            title={report || undefined} onClick={() => void reveal("report")}>
            <Icon name="file" size={13} /><span>{w.revealExportReport}</span>
          </button>
          <button type="button" class="icon-btn le-more" aria-expanded={open} aria-controls="le-details"
            aria-label={w.exportDetails} title={w.exportDetails} data-testid="le-details-toggle" onClick={() => setOpen(!open)}>
            <span class={`chev ${open ? "up" : ""}`}><Icon name="chevron" size={14} /></span>
          </button>
        </span>
      </div>
      {notice && <div class="le-notice" role="status">{notice}</div>}
      {open && (
        <div class="le-details" id="le-details" data-testid="le-details">
          <div class="le-line le-counts">
            {chip(w.exported, last.exported, "", "le-exported", true)}
            {chip(w.verified, last.verified, "", "le-verified")}
            {chip(w.onTarget, last.withinTolerance, "ok", "le-on-target")}
            {chip(w.offTarget, last.offTarget, "warn", "le-off-target")}
            {chip(w.overCeiling, last.overCeiling, "warn", "le-over-ceiling")}
            {chip(w.clipped, last.clipped, "warn", "le-clipped")}
            {chip(w.failed, last.failed, "error", "le-failed")}
            {changes.map((c) => (
              <span key={`${c.from}-${c.to}`} class="count-chip" title={w.formatChangedHint} data-testid="le-format-change">
                {w.formatChanged(c.count, c.from, c.to)}
              </span>
            ))}
          </div>
          {(report || last.reportError) && (
            <div class="le-line le-report" data-testid="le-report">
              {report && <span>{w.report} <b class="le-name">{baseName(report)}</b></span>}
              {last.reportError && (
                <span class="le-error" data-testid="le-report-error">
                  <Icon name="warn" size={13} /><span>{`${w.reportNotWritten}: ${last.reportError}`}</span>
                </span>
              )}
            </div>
          )}
          {notWritten.length > 0 && (
            <div class="le-unwritten">
              <span class="le-list-title">{w.notWritten(notWritten.length)}</span>
              <ul class="le-list" aria-label={w.notWrittenTitle} data-testid="le-not-written">
                {notWritten.map((e) => {
                  const outcome = entryOutcome(w, e, env);
                  return <li key={e.id}><b>{e.filename || e.relativePath}</b> · {outcome.reason || outcome.label}</li>;
                })}
              </ul>
            </div>
          )}
        </div>
      )}
    </section>
  );
}

/** Before the check and before the export: what the next step does, said on the page. */
export function StepHint() {
  const { store } = usePage();
  const w = useWords();
  const app = store.controls.value;
  if (app.lastExport || app.busy) return null;
  const step = nextStep(app, batchActions(app, store.presence.value, store.entriesStale.value));
  if (step !== "preview" && step !== "export") return null;
  return (
    <p class="step-hint" data-testid="step-hint">
      <Icon name={step === "preview" ? "render" : "export"} size={12} />
      <span>{step === "preview" ? w.stepCheck : w.stepExport}</span>
    </p>
  );
}
