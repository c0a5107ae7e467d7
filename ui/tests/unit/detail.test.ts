import { describe, expect, it } from "vitest";
import { AppStore } from "../../src/state/store";
import { entryDetail } from "../../src/components/EntryRowView";
import { words } from "../../src/lib/i18n";
import { scenarioDocument } from "../fixtures/nativeDocuments";

describe("the selected file's detail line", () => {
  const store = new AppStore();
  store.applyStateDocument(scenarioDocument("analysed"));
  const long = store.entries.value.find((e) => e.maxShortTermLufs > -99)!;
  const course = (parts: string[]) => parts.filter((p) => /^(Loudness range|Max momentary|Max short-term) /.test(p));

  it("has the loudness range and maxima of a loudness measurement", () => {
    expect(course(entryDetail(words("en"), long, store.rowEnv.value))).toEqual([
      `Loudness range ${long.loudnessRangeLu.toFixed(1)} LU`,
      `Max momentary ${long.maxMomentaryLufs.toFixed(1)} LUFS`,
      `Max short-term ${long.maxShortTermLufs.toFixed(1)} LUFS`,
    ]);
  });

  it("has none of them beside an RMS level, whatever figures the entry holds", () => {
    const rms = { ...long, measuredAsLufs: false };
    expect(course(entryDetail(words("en"), rms, store.rowEnv.value))).toEqual([]);
  });
});
