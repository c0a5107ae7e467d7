// A row's level against the target: the track spans the target ± 12 dB, the tick in its middle is
// the target, the hollow mark the measured level and the filled one the level after the gain.
const SPAN_DB = 12;

function place(db: number, target: number): number {
  return Math.min(100, Math.max(0, ((db - (target - SPAN_DB)) / (2 * SPAN_DB)) * 100));
}

export function LevelBar(props: {
  before: number;
  /** After the gain: the check's level once known, else the planned one; null when there is none. */
  after: number | null;
  target: number;
  /** The check's verdict, null before the check. */
  onTarget: boolean | null;
  label: string;
}) {
  const from = place(props.before, props.target);
  const to = props.after === null ? null : place(props.after, props.target);
  const tone = props.onTarget === null ? "" : props.onTarget ? "ok" : "warn";
  return (
    <span class={`lbar ${tone}`} role="img" aria-label={props.label}>
      {to !== null && (
        <span class="lbar-span" style={{ left: `${Math.min(from, to)}%`, width: `${Math.abs(to - from)}%` }} />
      )}
      <span class="lbar-target" />
      <span class="lbar-before" style={{ left: `${from}%` }} />
      {to !== null && <span class="lbar-after" style={{ left: `${to}%` }} />}
    </span>
  );
}
