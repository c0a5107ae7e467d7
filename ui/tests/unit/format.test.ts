import { describe, expect, it } from "vitest";
import {
  formatDeviation, formatGain, formatLevel, formatLoudnessCourse, formatMeasuredLevel, formatProgress, formatTarget,
  parseDecimal, progressFraction, roundToStep,
} from "../../src/lib/format";

describe("number formatting", () => {
  const labels = { loudnessRange: "LRA", maxMomentary: "M", maxShortTerm: "S" };
  it.each([
    [{ loudnessRangeLu: 7.26, maxMomentaryLufs: -14.04, maxShortTermLufs: -16.5 }, ["LRA 7.3 LU", "M -14.0 LUFS", "S -16.5 LUFS"]],
    [{ loudnessRangeLu: 0, maxMomentaryLufs: -23, maxShortTermLufs: -23 }, ["LRA 0.0 LU", "M -23.0 LUFS", "S -23.0 LUFS"]],
    // Shorter than 3 s: no short-term window, so neither its maximum nor a range.
    [{ loudnessRangeLu: 0, maxMomentaryLufs: -20, maxShortTermLufs: -100 }, ["LRA —", "M -20.0 LUFS", "S —"]],
    // RMS mode, or shorter than 400 ms: nothing.
    [{ loudnessRangeLu: 0, maxMomentaryLufs: -100, maxShortTermLufs: -100 }, []],
  ])("loudness course %j reads %j", (m, parts) => expect(formatLoudnessCourse(m, labels)).toEqual(parts));

  it.each([
    [-23.100000381469727, "-23.1"], [-18, "-18.0"], [-99, "—"], [-100, "—"], [-98.96, "-99.0"],
    [-0.04, "0.0"], [Number.NaN, "—"],
  ])("level %d reads %s", (db, text) => expect(formatLevel(db)).toBe(text));

  it.each([
    [2.14, "+2.1"], [0, "0.0"], [0.04, "0.0"], [-0.04, "0.0"], [-3.25, "-3.3"], [24, "+24.0"],
  ])("gain %d reads %s", (db, text) => expect(formatGain(db)).toBe(text));

  it.each([
    [1.26, "+1.3"], [-0.5, "-0.5"], [0, "+0.0"], [-0.04, "+0.0"],
  ])("deviation %d reads %s", (db, text) => expect(formatDeviation(db)).toBe(text));

  it.each([
    [-21.04, true, "≈-21.0"], [-21.04, false, "-21.0"], [-100, true, "—"],
  ])("measured level %d (ungated %s) reads %s", (db, approximate, text) =>
    expect(formatMeasuredLevel(db, approximate)).toBe(text));

  it("names the target with its unit", () => {
    expect(formatTarget(Math.fround(-23.1), true)).toBe("-23.1 LUFS");
    expect(formatTarget(-18, false)).toBe("-18.0 dBFS");
  });

  it.each([
    [3, 12, "3 / 12", 0.25], [0, 0, "0 / 0", 0], [5, 4, "5 / 4", 1], [-1, 4, "0 / 4", 0],
  ])("progress %d of %d reads %s", (done, total, text, fraction) => {
    expect(formatProgress(done, total)).toBe(text);
    expect(progressFraction(done, total)).toBe(fraction);
  });

  it.each([
    ["-23", -23], [" +1.5 ", 1.5], ["−2,5", -2.5], ["-18 LUFS", -18], [".5", 0.5], ["3 dB", 3],
    ["", null], ["abc", null], ["1e3", null], ["--1", null],
  ])("reads typed %j as %j", (text, value) => expect(parseDecimal(text)).toBe(value));

  it.each([
    [-2.3000000001, 0.1, -2.3], [-16.3, 0.5, -16.5], [0.05, 0.1, 0.1], [-23.26, 0.5, -23.5],
  ])("rounds %d to steps of %d", (v, step, expected) => expect(roundToStep(v, step)).toBe(expected));
});
