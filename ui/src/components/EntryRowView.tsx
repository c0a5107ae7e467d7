// One row of the batch table. It reads its own entry signal, so a per-file result re-renders
// only this row. The row is one stop of the table's keyboard grid: its controls are reached with
// the arrow keys from the row (see BatchTable), never with Tab.
import { memo } from "preact/compat";
import { useMemo } from "preact/hooks";
import { usePage, useWords } from "./context";
import { Icon } from "./Icon";
import { NumberField } from "./controls";
import { Waveform } from "./Waveform";
import { LevelBar } from "./LevelBar";
import type { EntryRow, EntryView, RowEnv } from "../state/store";
import { entryActions } from "../state/actions";
import { DASH, fixed1, formatGain, formatLevel, formatLoudnessCourse, formatMeasuredLevel, hasLevel } from "../lib/format";
import { decidingCheck, entryOutcome } from "../lib/outcome";
import type { Words } from "../lib/i18n";
import type { PreviewLane } from "../native/protocol";

export const ROW_HEIGHT = 48;

/** The controls of a row in the order the arrow keys walk them. */
export const ROW_CONTROLS = "[data-cell]";

/** Sends at most one seek per frame while the user drags across the waveform. */
function frameThrottled(send: (value: number) => void): (value: number) => void {
  let queued: number | null = null;
  return (value: number) => {
    const first = queued === null;
    queued = value;
    if (!first) return;
    requestAnimationFrame(() => {
      const v = queued;
      queued = null;
      if (v !== null) send(v);
    });
  };
}

export function levelUnitOf(asLufs: boolean): string {
  return asLufs ? "LUFS" : "dBFS";
}

export function peakUnitOf(truePeak: boolean): string {
  return truePeak ? "dBTP" : "dBFS";
}

/** The loudness range and maxima of a file measured in loudness mode; nothing for an RMS level. */
function loudnessCourse(w: Words, entry: EntryView): string[] {
  return entry.measuredAsLufs && hasLevel(entry.measuredLevelDb) ? formatLoudnessCourse(entry, w) : [];
}

/** Everything the row knows about its file, in words: the detail line and the row's description. */
export function entryDetail(w: Words, entry: EntryView, env: RowEnv): string[] {
  const outcome = entryOutcome(w, entry, env);
  const unit = levelUnitOf(entry.measuredAsLufs);
  const check = decidingCheck(entry);
  const parts = [entry.relativePath || entry.filename, outcome.label];
  if (hasLevel(entry.measuredLevelDb)) {
    const after = check ? ` → ${fixed1(check.levelDb)}` : "";
    parts.push(`${w.colLevel} ${formatMeasuredLevel(entry.measuredLevelDb, entry.measuredLufsApproximate)}${after} ${unit}`);
    parts.push(`${w.colGain} ${formatGain(entry.appliedGainDb)} dB`);
    const peakAfter = check ? check.peakDb : entry.predictedPeakDb;
    parts.push(`${w.colPeak} ${formatLevel(entry.measuredPeakDb)} → ${formatLevel(peakAfter)} ${peakUnitOf(env.truePeak)}`);
    parts.push(...loudnessCourse(w, entry));
  }
  if (outcome.reason) parts.push(outcome.reason);
  if (entry.outputPath) parts.push(`${w.outputPath} ${entry.outputPath}`);
  return parts;
}

export const EntryRowView = memo(function EntryRowView(props: {
  row: EntryRow;
  /** Place in the table as shown (sorted and filtered), from 0. */
  position: number;
  selected: boolean;
  focusable: boolean;
  stale: boolean;
  onSelect: (id: string) => void;
  onKeyDown: (event: KeyboardEvent, id: string) => void;
}) {
  const { store, api } = usePage();
  const w = useWords();
  const entry = props.row.entry.value;
  const env = store.rowEnv.value;
  const transport = store.transport.value;
  const can = entryActions(env, entry);
  const mine = transport.id === entry.id;
  const name = entry.filename || entry.relativePath;
  const seek = useMemo(() => frameThrottled((p) => void api.seekPreview(entry.id, p)), [api, entry.id]);

  const laneButton = (lane: PreviewLane) => {
    const playing = mine && transport.playing && transport.lane === lane;
    const allowed = lane === "before" ? can.playBefore : can.playAfter;
    const label = playing ? w.pause(name) : lane === "before" ? w.playBefore(name) : w.playAfter(name);
    const onClick = () => {
      props.onSelect(entry.id);
      if (playing) void api.pausePreview();
      else if (mine && transport.playing) void api.setPreviewLane(entry.id, lane);
      else void api.playPreview(entry.id, lane);
    };
    return (
      <button
        type="button"
        class={`lane ${playing ? "playing" : ""} ${mine && transport.lane === lane ? "current" : ""}`}
        aria-label={label}
        aria-pressed={playing}
        title={lane === "after" && !allowed && !entry.isSilentTrack ? w.afterNeedsPreview : label}
        disabled={!allowed && !playing}
        tabIndex={-1}
        data-cell=""
        data-testid={`play-${lane}-${entry.id}`}
        onClick={onClick}
      >
        <Icon name={playing ? "pause" : "play"} size={10} />
        <span class="lane-word">{lane === "before" ? w.before : w.after}</span>
      </button>
    );
  };

  const outcome = entryOutcome(w, entry, env);
  const check = decidingCheck(entry);
  const measured = formatMeasuredLevel(entry.measuredLevelDb, entry.measuredLufsApproximate);
  const known = hasLevel(entry.measuredLevelDb);
  const unit = levelUnitOf(entry.measuredAsLufs);
  const peakUnit = peakUnitOf(env.truePeak);
  const planned = known && entry.status !== "pending" && entry.status !== "failed" && !entry.isSilentTrack && !entry.excluded;
  const plannedLevel = entry.measuredLevelDb + entry.appliedGainDb;
  const peakAfter = check ? check.peakDb : entry.predictedPeakDb;
  const peakOver = planned && hasLevel(peakAfter) && peakAfter > env.peakCeilingDb + 0.01;
  const inactive = entry.isSilentTrack || entry.excluded;
  const rowClass = [
    "row",
    props.selected ? "selected" : "",
    props.stale ? "stale" : "",
    inactive ? "inactive" : "",
  ].join(" ");

  return (
    <div
      class={rowClass}
      role="row"
      aria-rowindex={props.position + 2}
      aria-selected={props.selected}
      aria-describedby={props.selected ? "row-detail" : undefined}
      tabIndex={props.focusable ? 0 : -1}
      data-testid={`row-${entry.id}`}
      data-status={entry.status}
      data-outcome={outcome.kind}
      style={{ top: `${props.position * ROW_HEIGHT}px` }}
      onPointerDown={() => props.onSelect(entry.id)}
      onFocus={(e) => { if (e.target === e.currentTarget) props.onSelect(entry.id); }}
      onKeyDown={(e) => props.onKeyDown(e, entry.id)}
    >
      <div class="cell audition" role="gridcell">
        {laneButton("before")}
        {laneButton("after")}
      </div>
      <div class="cell file" role="gridcell" title={entry.relativePath}>
        <span class="fname" data-testid={`name-${entry.id}`}>{name}</span>
        <span class="fpath">{entry.relativePath !== name ? entry.relativePath : entry.groupKey}</span>
      </div>
      <div class="cell wavecell" role="gridcell">
        <Waveform
          peaks={entry.waveform}
          dimmed={inactive || entry.status === "pending"}
          label={w.position(name)}
          position={mine ? transport.position : null}
          canSeek={can.seek}
          onSeek={(p) => { props.onSelect(entry.id); seek(p); }}
        />
      </div>
      <div class="cell num level" role="gridcell" data-testid={`level-cell-${entry.id}`}
        title={loudnessCourse(w, entry).join("\n") || undefined}>
        <span class="v" data-testid={`level-${entry.id}`}>
          {measured}{known && <span class="u"> {unit}</span>}
        </span>
        {check ? (
          <span class={`sub after ${check.withinTolerance ? "ok" : "warn"}`} data-testid={`result-${entry.id}`}>
            → {fixed1(check.levelDb)}{check.withinTolerance && <Icon name="check" size={10} />}
          </span>
        ) : (
          <span class="sub planned" title={w.plannedLevel}>{planned ? `→ ${fixed1(plannedLevel)}` : ""}</span>
        )}
        {known && !inactive && (
          <LevelBar before={entry.measuredLevelDb} after={check ? check.levelDb : planned ? plannedLevel : null}
            target={env.targetDb} onTarget={check ? check.withinTolerance : null}
            label={w.levelBar(`${measured} ${unit}`, `${fixed1(env.targetDb)} ${unit}`)} />
        )}
      </div>
      <div class="cell num peak" role="gridcell">
        <span class="v" data-testid={`peak-${entry.id}`}>
          {formatLevel(entry.measuredPeakDb)}{hasLevel(entry.measuredPeakDb) && <span class="u"> {peakUnit}</span>}
        </span>
        <span class={`sub ${peakOver ? "warn" : ""}`} title={w.predicted} data-testid={`predicted-${entry.id}`}>
          {planned ? `→ ${formatLevel(peakAfter)}` : ""}
        </span>
      </div>
      <div class="cell num gain" role="gridcell">
        <span class="v" data-testid={`gain-${entry.id}`}>
          {planned ? formatGain(entry.appliedGainDb) : DASH}{planned && <span class="u"> dB</span>}
        </span>
        <span class="sub" title={w.groupLevel}>
          {env.gainMode === "group" && hasLevel(entry.groupLevelDb) ? `∑ ${fixed1(entry.groupLevelDb)}` : ""}
        </span>
      </div>
      <div class="cell status" role="gridcell" title={outcome.reason || undefined}>
        <span class={`chip ${outcome.tone}`}><span class="chip-text" data-testid={`status-${entry.id}`}>{outcome.label}</span></span>
        <span class="msg" data-testid={`message-${entry.id}`}>{outcome.reason}</span>
      </div>
      <div class="cell offset" role="gridcell">
        <NumberField
          label={w.offsetOf(name)}
          hideLabel
          value={entry.userOffsetDb}
          min={-24}
          max={24}
          step={0.1}
          format={formatGain}
          disabled={!can.offset}
          tabIndex={-1}
          cell
          testId={`offset-${entry.id}`}
          onCommit={(v) => void api.setEntryOffset(entry.id, v)}
        />
        <button
          type="button"
          class="mini"
          aria-label={w.resetOffset(name)}
          title={w.resetOffset(name)}
          disabled={!can.offset || entry.userOffsetDb === 0}
          tabIndex={-1}
          data-cell=""
          data-testid={`offset-reset-${entry.id}`}
          onClick={() => void api.setEntryOffset(entry.id, 0)}
        >
          <Icon name="reset" size={12} />
        </button>
      </div>
      <div class="cell use" role="gridcell">
        <input
          type="checkbox"
          aria-label={w.includeEntry(name)}
          title={w.includeEntry(name)}
          checked={!entry.excluded && !entry.isSilentTrack}
          disabled={!can.exclude}
          tabIndex={-1}
          data-cell=""
          data-testid={`use-${entry.id}`}
          onChange={(e) => void api.setEntryExcluded(entry.id, !(e.currentTarget as HTMLInputElement).checked)}
        />
      </div>
    </div>
  );
});
