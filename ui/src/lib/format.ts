// Number formatting: levels with one decimal, positive gains with "+", -99 dB or below as no level.

export const NO_LEVEL_DB = -99;
export const DASH = "—";

export function hasLevel(db: number): boolean {
  return Number.isFinite(db) && db > NO_LEVEL_DB;
}

/** One decimal, never "-0.0". */
export function fixed1(value: number): string {
  const text = value.toFixed(1);
  return text === "-0.0" ? "0.0" : text;
}

export function formatLevel(db: number): string {
  return hasLevel(db) ? fixed1(db) : DASH;
}

/** Gains and offsets: a "+" only on a positive value as shown. */
export function formatGain(db: number): string {
  if (!Number.isFinite(db)) return DASH;
  const text = fixed1(db);
  return Number(text) > 0 ? `+${text}` : text;
}

/** Deviations from the target: a "+" whenever not negative, as the native texts write them. */
export function formatDeviation(db: number): string {
  if (!Number.isFinite(db)) return DASH;
  const text = fixed1(db);
  return text.startsWith("-") ? text : `+${text}`;
}

export function levelUnit(asLufs: boolean): string {
  return asLufs ? "LUFS" : "dBFS RMS";
}

/** The measured level as shown: "≈" marks a loudness measured ungated (under 400 ms). */
export function formatMeasuredLevel(db: number, approximate: boolean): string {
  if (!hasLevel(db)) return DASH;
  return approximate ? `≈${fixed1(db)}` : fixed1(db);
}

/** The loudness range and the two maxima of a loudness measurement, for the file's details: all
    three, each a dash when its window did not fit into the file (the range and the short-term
    maximum need 3 s, the momentary maximum 400 ms), or none when not one of them was measured
    (RMS mode, a file under 400 ms). */
export function formatLoudnessCourse(
  m: { loudnessRangeLu: number; maxMomentaryLufs: number; maxShortTermLufs: number },
  labels: { loudnessRange: string; maxMomentary: string; maxShortTerm: string },
): string[] {
  const shortTerm = hasLevel(m.maxShortTermLufs);
  if (!shortTerm && !hasLevel(m.maxMomentaryLufs)) return [];
  return [
    `${labels.loudnessRange} ${shortTerm ? `${fixed1(m.loudnessRangeLu)} LU` : DASH}`,
    `${labels.maxMomentary} ${hasLevel(m.maxMomentaryLufs) ? `${fixed1(m.maxMomentaryLufs)} LUFS` : DASH}`,
    `${labels.maxShortTerm} ${shortTerm ? `${fixed1(m.maxShortTermLufs)} LUFS` : DASH}`,
  ];
}

export function formatTarget(db: number, lufs: boolean): string {
  return `${fixed1(db)} ${lufs ? "LUFS" : "dBFS"}`;
}

export function formatProgress(done: number, total: number): string {
  return `${Math.max(0, done)} / ${Math.max(0, total)}`;
}

export function progressFraction(done: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.min(1, Math.max(0, done / total));
}

/** Reads a decimal typed by the user: accepts "−", "," as the decimal mark and a leading "+". */
export function parseDecimal(text: string): number | null {
  const cleaned = text.trim().replace(/\u2212/g, "-").replace(",", ".").replace(/\s*(dB|LUFS|dBFS)$/i, "");
  if (!/^[+-]?(\d+(\.\d*)?|\.\d+)$/.test(cleaned)) return null;
  const value = Number(cleaned);
  return Number.isFinite(value) ? value : null;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** Rounds to a multiple of step without binary noise (0.1 steps give -2.3, not -2.3000000000000003). */
export function roundToStep(value: number, step: number): number {
  const decimals = Math.max(0, Math.ceil(-Math.log10(step)));
  return Number((Math.round(value / step) * step).toFixed(decimals));
}

/** Same value for the page's purposes: the native side stores single-precision floats. */
export function sameDb(a: number, b: number): boolean {
  return Math.abs(a - b) < 0.001;
}

export function formatClock(ms: number, language: "en" | "zh"): string {
  if (!Number.isFinite(ms) || ms <= 0) return "";
  const date = new Date(ms);
  return new Intl.DateTimeFormat(language === "en" ? "en-GB" : "zh-CN", {
    month: "short",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  }).format(date);
}

/** The last part of a path, for either separator. */
export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut >= 0 ? path.slice(cut + 1) : path;
}
