import { describe, expect, it } from "vitest";
import { WORDS } from "../../src/lib/i18n";
import { entryOutcome, needsAttention } from "../../src/lib/outcome";
import type { LevelCheckObject } from "../../src/native/protocol";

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

  it("name the in-memory check and the re-measure of written files one way each", () => {
    // The check writes nothing, so its Chinese name must not say that files are processed or changed.
    const checkWords = [WORDS.zh.previewProcess, WORDS.zh.statusChecking, WORDS.zh.statusDone, WORDS.zh.processedResult];
    for (const word of checkWords) {
      expect(word).toContain("预检");
      expect(word).not.toMatch(/处理|修改|写/);
    }
    expect(WORDS.en.previewProcess).toBe("Check");
    expect(WORDS.en.statusChecking).toBe("Checking…");
    expect(WORDS.en.verification).toContain("Re-measure");
    expect(WORDS.en.verified).toBe("Re-measured");
    expect(WORDS.zh.verified).toContain("复测");
    expect(WORDS.zh.verification).toContain("复测");
    // The page says what the check does and that export waits for it.
    expect(WORDS.en.stepCheck).toMatch(/writes nothing/i);
    expect(WORDS.en.stepCheck).toMatch(/Export waits/);
    expect(WORDS.zh.stepCheck).toContain("不写入");
  });
});

const check = (over: Partial<LevelCheckObject>): LevelCheckObject => ({
  levelDb: -23, asLufs: true, peakDb: -3, deviationDb: 0, withinTolerance: true, overCeiling: false, clipped: false, message: "",
  limiterReductionDb: 0, limitedShare: 0,
  ...over,
});

describe("row outcome", () => {
  const context = { jobKind: "none" as const, silenceThresholdDbfs: -60 };
  const base = { status: "done" as const, isSilentTrack: false, excluded: false, statusMessage: "", planReason: "" };
  it.each([
    // [entry, en label, tone, en reason]
    [{ ...base, processed: check({}) }, "On target", "ok", ""],
    [{ ...base, processed: check({ withinTolerance: false, deviationDb: -1.46, message: "Off target -1.5 dB" }), planReason: "Gain pulled back to peak ceiling" },
      "Off target", "warn", "Off target -1.5 dB，Gain pulled back to peak ceiling"],
    [{ ...base, processed: check({ withinTolerance: false, deviationDb: 0.8 }) }, "Off target", "warn", "+0.8 dB"],
    // The re-measured file decides over the in-memory check.
    [{ ...base, processed: check({}), exported: check({ clipped: true, message: "Clipped" }) }, "Clipped", "error", "Clipped"],
    [{ ...base, processed: check({ overCeiling: true, message: "Peak over ceiling" }), measuredLufsApproximate: true },
      "Over ceiling", "warn", "Peak over ceiling，Under 400 ms, ungated"],
    // The check's message may carry the plan's reason already: it is said once.
    [{ ...base, processed: check({ withinTolerance: false, deviationDb: -4, message: "Off target -4.0 dB，Gain clamped" }), planReason: "Gain clamped" },
      "Off target", "warn", "Off target -4.0 dB，Gain clamped"],
    [{ ...base, status: "failed" as const, statusMessage: "Failed to read source audio" }, "Failed", "error", "Failed to read source audio，Failed; not exported"],
    [{ ...base, status: "skipped" as const, isSilentTrack: true, statusMessage: "Silent track", silenceReason: "threshold" as const },
      "Silent track", "muted", "Peak below the -60.0 dBFS silence threshold; not exported"],
    [{ ...base, status: "skipped" as const, excluded: true, statusMessage: "Excluded" }, "Excluded", "muted", "Unticked; not exported"],
    [{ ...base, status: "analyzed" as const, statusMessage: "Under 400 ms, ungated", measuredLufsApproximate: true }, "Analyzed", "neutral", "Under 400 ms, ungated"],
    [{ ...base, status: "processing" as const, planReason: "Gain clamped" }, "Checking…", "busy", "Gain clamped"],
  ])("%#: %j reads %s", (entry, label, tone, reason) => {
    const outcome = entryOutcome(WORDS.en, entry, context);
    expect([outcome.label, outcome.tone, outcome.reason]).toEqual([label, tone, reason]);
  });

  // Silence is decided by the threshold in both modes, and in loudness mode by the gates too: the
  // reason names the rule the native side applied, never the threshold for a track it passed.
  it.each([
    ["threshold", "Peak below the -60.0 dBFS silence threshold; not exported", "峰值低于 -60.0 dBFS 静音阈值，不导出"],
    ["absoluteGate", "Nothing above the -70 LUFS absolute gate; not exported", "没有高于 -70 LUFS 绝对门限的响度，不导出"],
    ["relativeGate", "Nothing above the loudness relative gate; not exported", "没有高于响度相对门限的部分，不导出"],
    ["noLevel", "Level below -100 dBFS, nothing to level; not exported", "电平低于 -100 dBFS，无可调整，不导出"],
    ["", "Nothing to level; not exported", "无可调整，不导出"],
    [undefined, "Nothing to level; not exported", "无可调整，不导出"],
  ] as const)("a track silent by %j says so in both languages", (silenceReason, en, zh) => {
    const silent = { ...base, status: "skipped" as const, isSilentTrack: true, statusMessage: "Silent track", silenceReason };
    expect(entryOutcome(WORDS.en, silent, context).reason).toBe(en);
    expect(entryOutcome(WORDS.zh, silent, context).reason).toBe(zh);
    expect(entryOutcome(WORDS.en, silent, context).label).toBe("Silent track");
  });

  it("tells exporting from checking, and analysed from checked on target, in both languages", () => {
    const working = { ...base, status: "processing" as const };
    expect(entryOutcome(WORDS.en, working, { ...context, jobKind: "export" }).label).toBe("Exporting…");
    expect(entryOutcome(WORDS.zh, working, { ...context, jobKind: "export" }).label).toBe("导出中…");
    expect(entryOutcome(WORDS.zh, working, { ...context, jobKind: "preview" }).label).toBe("预检中…");
    const analysed = entryOutcome(WORDS.en, { ...base, status: "analyzed" }, context);
    const onTarget = entryOutcome(WORDS.en, { ...base, processed: check({}) }, context);
    expect(analysed.tone).not.toBe(onTarget.tone);
  });

  it.each([
    ["warning", true], ["failed", true], ["offTarget", true], ["overCeiling", true], ["clipped", true],
    ["onTarget", false], ["analyzed", false], ["silent", false], ["excluded", false], ["pending", false],
  ] as const)("%s needs attention: %s", (kind, expected) => expect(needsAttention(kind)).toBe(expected));
});
