// The bottom band: the native status line in its level's colour, and progress while a job runs.
// The last export's summary sits just above it.
import { useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { Icon } from "./Icon";
import { batchActions } from "../state/actions";
import { formatClock, formatProgress, progressFraction } from "../lib/format";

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
  return (
    <footer class={`statusbar level-${app.statusLevel}`} data-testid="status-bar">
      <span class="status-dot" aria-hidden="true" />
      <span class="status-text" role="status" aria-live="polite" title={app.statusText} data-testid="status-text">
        {app.statusText}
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

export function LastExportStrip() {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.app.value;
  const [notice, setNotice] = useState<string | null>(null);
  const last = app.lastExport;
  if (!last) return null;
  const actions = batchActions(app, store.entries.value, store.entriesStale.value);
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
  return (
    <section class="last-export" aria-label={w.lastExport} data-testid="last-export">
      <span class="le-title"><Icon name="export" size={13} /> {w.lastExport}{when && <span class="muted le-when"> · {when}</span>}</span>
      <span class="le-counts">
        {chip(w.exported, last.exported, "", "le-exported", true)}
        {chip(w.verified, last.verified, "", "le-verified")}
        {chip(w.onTarget, last.withinTolerance, "ok", "le-on-target")}
        {chip(w.offTarget, last.offTarget, "warn", "le-off-target")}
        {chip(w.overCeiling, last.overCeiling, "warn", "le-over-ceiling")}
        {chip(w.clipped, last.clipped, "warn", "le-clipped")}
        {chip(w.failed, last.failed, "error", "le-failed")}
      </span>
      {notice && <span class="le-notice" role="status">{notice}</span>}
      <span class="le-buttons">
        <button type="button" class="btn small" disabled={!actions.revealOutputFolder} data-testid="reveal-folder"
          aria-label={w.revealOutputFolder} title={w.revealOutputFolder}
          onClick={() => void reveal("folder")}>
          <Icon name="folder" size={13} /><span class="le-label">{w.revealOutputFolder}</span>
        </button>
        <button type="button" class="btn small" disabled={!actions.revealExportReport} data-testid="reveal-report"
          aria-label={w.revealExportReport} title={w.revealExportReport}
          onClick={() => void reveal("report")}>
          <Icon name="file" size={13} /><span class="le-label">{w.revealExportReport}</span>
        </button>
      </span>
      {last.reportError && (
        <span class="le-error" title={last.reportError} data-testid="le-report-error">
          <Icon name="warn" size={13} /><span class="le-error-text">{w.reportError}: {last.reportError}</span>
        </span>
      )}
    </section>
  );
}
