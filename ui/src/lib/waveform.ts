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
  // Rounded to hundredths by arithmetic, not toFixed: a row's first paint builds its path, and
  // 160 bars' worth of toFixed made that a noticeable share of the frame.
  const hundredths = (v: number) => Math.round(v * 100) / 100;
  let d = "";
  for (let i = 0; i < bars.length; i++) {
    const h = Math.max(1, bars[i] * (height - 2));
    d += "M" + i * 2 + " " + hundredths(mid - h / 2) + "h1.4v" + hundredths(h) + "h-1.4z";
  }
  return d;
}
