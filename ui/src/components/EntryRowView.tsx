// One row of the batch table. It reads its own entry signal, so a per-file result re-renders
// only this row.
import { memo } from "preact/compat";
import { useMemo } from "preact/hooks";
import { usePage, useWords } from "./context";
import { Icon } from "./Icon";
import { NumberField } from "./controls";
import { Waveform } from "./Waveform";
import type { EntryRow, EntryView } from "../state/store";
import { entryActions } from "../state/actions";
import {
  DASH, fixed1, formatDeviation, formatGain, formatLevel, formatMeasuredLevel, hasLevel, levelUnit,
} from "../lib/format";
import { statusLabel, type Words } from "../lib/i18n";
import type { LevelCheckObject, PreviewLane } from "../native/protocol";

export const ROW_HEIGHT = 48;

function statusTone(entry: EntryView): string {
  if (entry.isSilentTrack || entry.excluded) return "muted";
  switch (entry.status) {
    case "warning": return "warn";
    case "failed": return "error";
    case "done": return "ok";
    case "analyzed": return "accent";
    case "processing": return "busy";
    default: return "muted";
  }
}

function resultOf(entry: EntryView): { check: LevelCheckObject; exported: boolean } | null {
  if (entry.exported) return { check: entry.exported, exported: true };
  if (entry.processed) return { check: entry.processed, exported: false };
  return null;
}

function resultTitle(w: Words, check: LevelCheckObject, exported: boolean): string {
  const parts = [
    `${exported ? w.exportedResult : w.processedResult}: ${fixed1(check.levelDb)} ${levelUnit(check.asLufs)}`,
    `${w.deviation} ${formatDeviation(check.deviationDb)} dB`,
    `${w.colPeak} ${formatLevel(check.peakDb)} dB`,
  ];
  if (check.message) parts.push(check.message);
  return parts.join(" · ");
}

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

export const EntryRowView = memo(function EntryRowView(props: {
  row: EntryRow;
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
        data-testid={`play-${lane}-${entry.id}`}
        onClick={onClick}
      >
        <Icon name={playing ? "pause" : "play"} size={10} />
        <span>{lane === "before" ? w.before : w.after}</span>
      </button>
    );
  };

  const result = resultOf(entry);
  const tone = statusTone(entry);
  const measured = formatMeasuredLevel(entry.measuredLevelDb, entry.measuredLufsApproximate);
  const unit = hasLevel(entry.measuredLevelDb) ? levelUnit(entry.measuredAsLufs) : "";
  const ceiling = env.peakCeilingDb;
  const predictedOver = hasLevel(entry.predictedPeakDb) && entry.predictedPeakDb > ceiling + 0.01;
  const planned = hasLevel(entry.measuredLevelDb) && entry.status !== "pending" && entry.status !== "failed";
  const rowClass = [
    "row",
    props.selected ? "selected" : "",
    props.stale ? "stale" : "",
    entry.isSilentTrack || entry.excluded ? "inactive" : "",
  ].join(" ");

  return (
    <div
      class={rowClass}
      role="row"
      aria-rowindex={props.row.index + 2}
      aria-selected={props.selected}
      tabIndex={props.focusable ? 0 : -1}
      data-testid={`row-${entry.id}`}
      data-status={entry.status}
      style={{ transform: `translateY(${props.row.index * ROW_HEIGHT}px)` }}
      onPointerDown={() => props.onSelect(entry.id)}
      onKeyDown={(e) => props.onKeyDown(e, entry.id)}
    >
      <div class="cell audition" role="gridcell">
        {laneButton("before")}
        {laneButton("after")}
      </div>
      <div class="cell file" role="gridcell" title={entry.relativePath}>
        <span class="fname">{name}</span>
        <span class="fpath">{entry.relativePath !== name ? entry.relativePath : entry.groupKey}</span>
      </div>
      <div class="cell wavecell" role="gridcell">
        <Waveform
          peaks={entry.waveform}
          theme={store.theme.value}
          dimmed={entry.isSilentTrack || entry.excluded || entry.status === "pending"}
          label={w.position(name)}
          position={mine ? transport.position : null}
          canSeek={can.seek}
          onSeek={(p) => { props.onSelect(entry.id); seek(p); }}
        />
      </div>
      <div class="cell num level" role="gridcell"
        title={unit ? `${measured} ${unit}${entry.targetLabel ? ` → ${entry.targetLabel}` : ""}` : undefined}>
        <span class="v" data-testid={`level-${entry.id}`}>
          {measured}{unit && (entry.measuredAsLufs ? <span class="u"> LUFS</span> : <span class="u"> dBFS<span class="u-rms"> RMS</span></span>)}
        </span>
        {result ? (
          <span class={`sub ${result.check.withinTolerance ? "ok" : "warn"}`} title={resultTitle(w, result.check, result.exported)}
            data-testid={`result-${entry.id}`}>
            <Icon name={result.exported ? "export" : "render"} size={9} />
            {fixed1(result.check.levelDb)}
            {result.check.withinTolerance ? <Icon name="check" size={10} /> : ` ${formatDeviation(result.check.deviationDb)}`}
          </span>
        ) : <span class="sub" />}
      </div>
      <div class="cell num peak" role="gridcell">
        <span class="v" data-testid={`peak-${entry.id}`}>{formatLevel(entry.measuredPeakDb)}</span>
        <span class={`sub ${predictedOver ? "warn" : ""}`} title={w.predicted} data-testid={`predicted-${entry.id}`}>
          {planned ? `→ ${formatLevel(entry.predictedPeakDb)}` : ""}
        </span>
      </div>
      <div class="cell num gain" role="gridcell">
        <span class="v" data-testid={`gain-${entry.id}`}>{planned ? formatGain(entry.appliedGainDb) : DASH}</span>
        <span class="sub" title={w.groupLevel}>
          {env.gainMode === "group" && hasLevel(entry.groupLevelDb) ? `∑ ${fixed1(entry.groupLevelDb)}` : ""}
        </span>
      </div>
      <div class="cell status" role="gridcell">
        <span class={`chip ${tone}`} title={statusLabel(w, entry)}><span class="chip-text" data-testid={`status-${entry.id}`}>{statusLabel(w, entry)}</span></span>
        <span class="msg" title={entry.statusMessage} data-testid={`message-${entry.id}`}>{entry.statusMessage}</span>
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
          testId={`offset-${entry.id}`}
          onCommit={(v) => void api.setEntryOffset(entry.id, v)}
        />
        <button
          type="button"
          class="mini"
          aria-label={w.resetOffset(name)}
          title={w.resetOffset(name)}
          disabled={!can.offset || entry.userOffsetDb === 0}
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
          data-testid={`use-${entry.id}`}
          onChange={(e) => void api.setEntryExcluded(entry.id, !(e.currentTarget as HTMLInputElement).checked)}
        />
      </div>
    </div>
  );
});
