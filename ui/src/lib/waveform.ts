// The waveform overview arrives as Base64 text of one byte per point (0 … 255 for 0 … 1).

export function decodeWaveform(text: string | undefined | null): Float32Array | null {
  if (!text) return null;
  let bytes: string;
  try {
    bytes = atob(text);
  } catch {
    return null;
  }
  const peaks = new Float32Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) peaks[i] = bytes.charCodeAt(i) / 255;
  return peaks;
}

/** The largest peak of each of `columns` equal slices, for drawing at any width. */
export function resamplePeaks(peaks: Float32Array, columns: number): Float32Array {
  const n = Math.max(0, Math.floor(columns));
  const out = new Float32Array(n);
  if (peaks.length === 0 || n === 0) return out;
  for (let c = 0; c < n; c++) {
    const from = Math.floor((c * peaks.length) / n);
    const to = Math.max(from + 1, Math.floor(((c + 1) * peaks.length) / n));
    let max = 0;
    for (let i = from; i < to && i < peaks.length; i++) if (peaks[i] > max) max = peaks[i];
    out[c] = max;
  }
  return out;
}

/**
    The overview as SVG path data of `columns` bars, two units apart and centred on height / 2, each
    at least one unit tall: the largest peak of its slice, scaled to the height less a unit's margin.
*/
export function waveformPath(peaks: Float32Array, columns: number, height: number): string {
  const bars = resamplePeaks(peaks, columns);
  const mid = height / 2;
  const parts: string[] = [];
  for (let i = 0; i < bars.length; i++) {
    const h = Math.max(1, bars[i] * (height - 2));
    parts.push(`M${i * 2} ${+(mid - h / 2).toFixed(2)}h1.4v${+h.toFixed(2)}h-1.4z`);
  }
  return parts.join("");
}
