// The waveform overview of one entry, which doubles as its position bar: a click or a drag seeks,
// and Up and Down move by 5 % (Home and End to the ends).
import { useRef } from "preact/hooks";
import { resamplePeaks } from "../lib/waveform";
import { THEME_TOKENS } from "../lib/theme";
import type { UiThemeWord } from "../native/protocol";

// Each overview is drawn once per theme into a small bitmap and shown as an image that stretches to
// its cell. A canvas per row made every scrolled frame re-layer the table (a third of the frame
// rate on a long batch in a software-painted view); images paint with their row.
const IMAGE_WIDTH = 320;
const IMAGE_HEIGHT = 34;
const images = new WeakMap<Float32Array, Map<string, string>>();

function waveformImage(peaks: Float32Array | null, theme: UiThemeWord, dimmed: boolean): string | null {
  if (!peaks || peaks.length === 0 || typeof document === "undefined") return null;
  const key = `${theme}${dimmed ? ":dim" : ""}`;
  let byKey = images.get(peaks);
  const cached = byKey?.get(key);
  if (cached) return cached;
  const ratio = Math.min(2, window.devicePixelRatio || 1);
  const canvas = document.createElement("canvas");
  canvas.width = IMAGE_WIDTH * ratio;
  canvas.height = IMAGE_HEIGHT * ratio;
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  const tokens = THEME_TOKENS[theme];
  const mid = IMAGE_HEIGHT / 2;
  ctx.fillStyle = tokens.border;
  ctx.fillRect(0, Math.floor(mid), IMAGE_WIDTH, 1);
  const columns = IMAGE_WIDTH / 2;
  const bars = resamplePeaks(peaks, columns);
  ctx.fillStyle = dimmed ? tokens.textMuted : tokens.accent;
  ctx.globalAlpha = dimmed ? 0.55 : 0.9;
  for (let i = 0; i < columns; i++) {
    const h = Math.max(1, bars[i] * (IMAGE_HEIGHT - 2));
    ctx.fillRect(i * 2, mid - h / 2, 1.4, h);
  }
  const url = canvas.toDataURL("image/png");
  if (!byKey) { byKey = new Map(); images.set(peaks, byKey); }
  byKey.set(key, url);
  return url;
}

export function Waveform(props: {
  peaks: Float32Array | null;
  theme: UiThemeWord;
  dimmed: boolean;
  label: string;
  /** 0 … 1 while this entry is the one loaded for audition, otherwise null. */
  position: number | null;
  canSeek: boolean;
  onSeek: (position: number) => void;
}) {
  const dragging = useRef(false);
  const image = waveformImage(props.peaks, props.theme, props.dimmed);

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
      class={`wave ${props.canSeek ? "seekable" : ""}`}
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
      {image ? <img class="wave-img" src={image} alt="" aria-hidden="true" draggable={false} /> : <span class="wave-line" aria-hidden="true" />}
      {props.position !== null && (
        <>
          <div class="played" style={{ width: `${props.position * 100}%` }} aria-hidden="true" />
          <div class="playhead" style={{ left: `${props.position * 100}%` }} aria-hidden="true" />
        </>
      )}
    </div>
  );
}
