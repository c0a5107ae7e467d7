// The waveform overview of one entry, which doubles as its position bar: a click or a drag seeks,
// and Up and Down move by 5 % (Home and End to the ends).
import { useEffect, useRef } from "preact/hooks";
import { resamplePeaks } from "../lib/waveform";
import { THEME_TOKENS } from "../lib/theme";
import type { UiThemeWord } from "../native/protocol";

function draw(canvas: HTMLCanvasElement, peaks: Float32Array | null, theme: UiThemeWord, dimmed: boolean) {
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  if (width <= 0 || height <= 0) return;
  const ratio = window.devicePixelRatio || 1;
  const pw = Math.round(width * ratio), ph = Math.round(height * ratio);
  if (canvas.width !== pw || canvas.height !== ph) {
    canvas.width = pw;
    canvas.height = ph;
  }
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, width, height);
  const tokens = THEME_TOKENS[theme];
  const mid = height / 2;
  ctx.fillStyle = tokens.border;
  ctx.fillRect(0, Math.floor(mid), width, 1);
  if (!peaks || peaks.length === 0) return;
  const columns = Math.max(1, Math.floor(width / 2));
  const bars = resamplePeaks(peaks, columns);
  ctx.fillStyle = dimmed ? tokens.textMuted : tokens.accent;
  ctx.globalAlpha = dimmed ? 0.55 : 0.9;
  const step = width / columns;
  for (let i = 0; i < columns; i++) {
    const h = Math.max(1, bars[i] * (height - 2));
    ctx.fillRect(i * step, mid - h / 2, Math.max(1, step - 0.6), h);
  }
  ctx.globalAlpha = 1;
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
  const canvas = useRef<HTMLCanvasElement>(null);
  const dragging = useRef(false);
  const { peaks, theme, dimmed } = props;

  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    draw(el, peaks, theme, dimmed);
    const observer = new ResizeObserver(() => draw(el, peaks, theme, dimmed));
    observer.observe(el);
    return () => observer.disconnect();
  }, [peaks, theme, dimmed]);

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
      <canvas ref={canvas} aria-hidden="true" />
      {props.position !== null && (
        <>
          <div class="played" style={{ width: `${props.position * 100}%` }} aria-hidden="true" />
          <div class="playhead" style={{ left: `${props.position * 100}%` }} aria-hidden="true" />
        </>
      )}
    </div>
  );
}
