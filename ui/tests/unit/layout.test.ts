import { describe, expect, it } from "vitest";
import { visibleRange } from "../../src/components/BatchTable";
import { ROW_HEIGHT } from "../../src/components/EntryRowView";
import { largeWindowSize } from "../../src/lib/windowSize";

describe("rows in view", () => {
  // The rows that meet the viewport and four either side.
  it.each([
    [0, 300, 1000, [0, 11]],
    [ROW_HEIGHT * 500, 300, 1000, [496, 511]],
    [ROW_HEIGHT * 998, 300, 1000, [994, 1000]],
    [0, 300, 3, [0, 3]],
    [0, 0, 1000, [0, 5]],
    [0, 300, 0, [0, 0]],
  ])("scrolled to %d with %d px in view of %d rows renders %j", (top, viewport, count, range) => {
    expect(visibleRange(top, viewport, count)).toEqual(range);
  });
});

describe("large window size", () => {
  it.each([
    [{ titleBarInset: 0, windowChromeHeight: 39, workAreaWidth: 1920, workAreaHeight: 1040 }, [1503, 953]],
    [{ titleBarInset: 0, windowChromeHeight: 39, workAreaWidth: 1280, workAreaHeight: 760 }, [1061, 673]],
    [{ titleBarInset: 0, windowChromeHeight: 39, workAreaWidth: 600, workAreaHeight: 400 }, [672, 426]],
    [null, [1120, 710]],
  ])("fits %j as %j", (chrome, size) => expect(largeWindowSize(chrome)).toEqual(size));
});
