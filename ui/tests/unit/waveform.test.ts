import { describe, expect, it } from "vitest";
import { decodeWaveform, resamplePeaks, waveformPath } from "../../src/lib/waveform";
import { makeWaveformText } from "../fixtures/nativeModel";

describe("waveform overview", () => {
  it.each([
    [[0, 1, 0.5, 1.2, -0.1], [0, 255, 128, 255, 0]],
    [[0.25, 0.75, 0.002], [64, 191, 1]],
  ])("decodes the native encoding of %j to the quantised values", (values, bytes) => {
    const peaks = decodeWaveform(makeWaveformText(values));
    expect(peaks && Array.from(peaks)).toEqual(bytes.map((b) => Math.fround(b / 255)));
  });

  it("decodes 512 points from 684 characters", () => {
    const text = makeWaveformText(Array.from({ length: 512 }, (_, i) => i / 511));
    expect(text).toHaveLength(684);
    const peaks = decodeWaveform(text)!;
    expect(peaks).toHaveLength(512);
    expect(peaks[511]).toBe(1);
  });

  it.each([[undefined], [""], ["not base64!"]])("gives no waveform for %j", (text) => {
    expect(decodeWaveform(text)).toBeNull();
  });

  it("keeps the largest peak of each column when drawing narrower than the data", () => {
    const peaks = Float32Array.from([0.1, 0.9, 0.2, 0.3, 0.5, 0.4]);
    expect(Array.from(resamplePeaks(peaks, 3))).toEqual([0.9, 0.3, 0.5].map(Math.fround));
    expect(Array.from(resamplePeaks(peaks, 12)).slice(0, 4)).toEqual([0.1, 0.1, 0.9, 0.9].map(Math.fround));
    expect(resamplePeaks(new Float32Array(0), 4)).toEqual(new Float32Array(4));
  });

  it("draws one bar per column, centred, at least a unit tall, two units apart", () => {
    const d = waveformPath(Float32Array.from([0, 1, 0.5, 0.25]), 4, 34);
    const bars = [...d.matchAll(/M([\d.]+) ([\d.]+)h1\.4v([\d.]+)h-1\.4z/g)].map((m) => m.slice(1).map(Number));
    expect(bars).toEqual([[0, 16.5, 1], [2, 1, 32], [4, 9, 16], [6, 13, 8]]);
    expect(bars.map(([, y, h]) => y + h / 2)).toEqual([17, 17, 17, 17]);
    expect(waveformPath(new Float32Array(0), 4, 34).match(/M/g)).toHaveLength(4);
  });
});
