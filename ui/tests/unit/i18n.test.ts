import { describe, expect, it } from "vitest";
import { WORDS, statusLabel } from "../../src/lib/i18n";

describe("page words", () => {
  it("exist in both languages, and Chinese ones are not English copies", () => {
    const keys = Object.keys(WORDS.en);
    expect(Object.keys(WORDS.zh).sort()).toEqual([...keys].sort());
    const sameText = keys.filter((k) => {
      const en = WORDS.en[k as keyof typeof WORDS.en];
      const zh = WORDS.zh[k as keyof typeof WORDS.zh];
      const text = (v: unknown) => (typeof v === "function" ? (v as (a: string) => string)("X") : v);
      return text(en) === text(zh);
    });
    // Names that read the same in both: the product and the two units.
    expect(sameText.sort()).toEqual(["appName", "modeLufs", "modeRms"]);
  });

  it.each([
    [{ status: "warning", isSilentTrack: false, excluded: false }, "Warning", "警告"],
    [{ status: "skipped", isSilentTrack: true, excluded: false }, "Silent track", "静音轨道"],
    [{ status: "skipped", isSilentTrack: false, excluded: true }, "Excluded", "已排除"],
    [{ status: "processing", isSilentTrack: false, excluded: false }, "Processing…", "处理中…"],
    [{ status: "bogus", isSilentTrack: false, excluded: false }, "Pending", "待分析"],
  ])("labels %j as %s / %s", (entry, en, zh) => {
    expect(statusLabel(WORDS.en, entry as never)).toBe(en);
    expect(statusLabel(WORDS.zh, entry as never)).toBe(zh);
  });
});
