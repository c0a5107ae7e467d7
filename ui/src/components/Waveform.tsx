// The waveform overview of one entry, which doubles as its position bar: a click or a drag seeks,
// and Up and Down move by 5 % (Home and End to the ends).
import { useRef } from "preact/hooks";
import { waveformPath } from "../lib/waveform";

// Each overview is one SVG path, built once per entry and stretched to its cell; its colours come
// from the theme's tokens through CSS. A canvas per row made every scrolled frame re-layer the
// table, and a bitmap per row cost a PNG encoding each time a row first came into view.
const PATH_WIDTH = 320;
const PATH_HEIGHT = 34;
const paths = new WeakMap<Float32Array, string>();

function pathOf(peaks: Float32Array | null): string | null {
  if (!peaks || peaks.length === 0) return null;
  let d = paths.get(peaks);
  if (d === undefined) {
    d = waveformPath(peaks, PATH_WIDTH / 2, PATH_HEIGHT);
    paths.set(peaks, d);
  }
  return d;
}

export function Waveform(props: {
  peaks: Float32Array | null;
  dimmed: boolean;
  label: string;
  /** 0 … 1 while this entry is the one loaded for audition, otherwise null. */
  position: number | null;
  canSeek: boolean;
  onSeek: (position: number) => void;
}) {
  const dragging = useRef(false);
  const d = pathOf(props.peaks);

  const fractionAt = (event: PointerEvent) => {
    const rect = (event.currentTarget as HTMLElement).getBoundingClientRect();
    return rect.width > 0 ? Math.min(1, Math.max(0, (event.clientX - rect.left) / rect.width)) : 0;
  };
  const onPointerDown = (event: PointerEvent) => {
    if (!props.canSeek || event.button !== 0) return;
    dragging.current = true;
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    props.onSeek(fractionAt(event));
  };
  const onPointerMove = (event: PointerEvent) => {
    if (dragging.current) props.onSeek(fractionAt(event));
  };
  const onPointerUp = () => { dragging.current = false; };
  // Left and Right belong to the table's grid, which walks the row's controls with them.
  const onKeyDown = (event: KeyboardEvent) => {
    if (!props.canSeek) return;
    const at = props.position ?? 0;
    const to = event.key === "ArrowUp" || event.key === "PageUp" ? at + 0.05
      : event.key === "ArrowDown" || event.key === "PageDown" ? at - 0.05
      : event.key === "Home" ? 0 : event.key === "End" ? 1 : null;
    if (to === null) return;
    event.preventDefault();
    event.stopPropagation();
    props.onSeek(Math.min(1, Math.max(0, to)));
  };
  const percent = Math.round((props.position ?? 0) * 100);
  return (
    <div
      class={`wave ${props.canSeek ? "seekable" : ""} ${props.dimmed ? "dimmed" : ""}`}
      role="slider"
      tabIndex={-1}
      data-cell={props.canSeek ? "" : undefined}
      aria-keyshortcuts="ArrowUp ArrowDown Home End"
      aria-label={props.label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      aria-valuetext={`${percent} %`}
      aria-disabled={!props.canSeek}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      onKeyDown={onKeyDown}
    >
      <span class="wave-line" aria-hidden="true" />
      {d && (
        <svg class="wave-img" viewBox={`0 0 ${PATH_WIDTH} ${PATH_HEIGHT}`} preserveAspectRatio="none" aria-hidden="true" focusable="false">
          <path d={d} />
        </svg>
      )}
      {props.position !== null && (
        <>
          <div class="played" style={{ width: `${props.position * 100}%` }} aria-hidden="true" />
          <div class="playhead" style={{ left: `${props.position * 100}%` }} aria-hidden="true" />
        </>
      )}
    </div>
  );
}
