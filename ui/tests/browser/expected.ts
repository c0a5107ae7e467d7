// What the page should show for a document's values, written out independently of the page's own
// formatting code: its words for each status, one decimal, a "+" on positive gains.
import type { EntryObject } from "../../src/native/protocol";
import type { Language } from "../fixtures/nativeDocuments";

const STATUS = {
  en: {
    pending: "Pending", analyzed: "Analyzed", warning: "Warning", skipped: "Skipped", checking: "Checking…",
    exporting: "Exporting…", done: "Checked", failed: "Failed", silent: "Silent track", excluded: "Excluded",
    onTarget: "On target", offTarget: "Off target", overCeiling: "Over ceiling", clipped: "Clipped",
  },
  zh: {
    pending: "待分析", analyzed: "已分析", warning: "警告", skipped: "已跳过", checking: "预检中…",
    exporting: "导出中…", done: "已预检", failed: "失败", silent: "静音轨道", excluded: "已排除",
    onTarget: "达标", offTarget: "超差", overCeiling: "峰值超上限", clipped: "削波",
  },
} as const;

/** The status chip's word: by outcome once checked, by the job while one works on the file. */
export function statusLabel(e: EntryObject, l: Language, jobKind = "none"): string {
  const words = STATUS[l];
  if (e.isSilentTrack) return words.silent;
  if (e.excluded) return words.excluded;
  if (e.status === "processing") return jobKind === "export" ? words.exporting : words.checking;
  if (e.status !== "done") return words[e.status];
  const check = e.exported ?? e.processed;
  if (!check) return words.done;
  return check.clipped ? words.clipped : check.overCeiling ? words.overCeiling : check.withinTolerance ? words.onTarget : words.offTarget;
}

export const one = (db: number): string => (db.toFixed(1) === "-0.0" ? "0.0" : db.toFixed(1));
export const hasLevel = (db: number): boolean => db > -99;
export const signed = (db: number): string => (Number(one(db)) > 0 ? `+${one(db)}` : one(db));

/** The measured level's text without its unit: a dash for none, "≈" when measured ungated. */
export const measuredText = (e: EntryObject): string =>
  hasLevel(e.measuredLevelDb) ? `${e.measuredLufsApproximate ? "≈" : ""}${one(e.measuredLevelDb)}` : "—";

/** Whether the row shows a planned gain: measured, and not waiting or failed. */
export const planned = (e: EntryObject): boolean =>
  hasLevel(e.measuredLevelDb) && e.status !== "pending" && e.status !== "failed" && !e.isSilentTrack && !e.excluded;

const COURSE = {
  en: { range: "Loudness range", momentary: "Max momentary", shortTerm: "Max short-term" },
  zh: { range: "响度范围", momentary: "最大瞬时响度", shortTerm: "最大短期响度" },
} as const;

/** The words of the loudness range and maxima as the file's details show them, a dash for a figure
    whose window did not fit into the file. */
export function courseTexts(e: EntryObject, l: Language): { range: string; momentary: string; shortTerm: string } {
  const w = COURSE[l];
  const long = hasLevel(e.maxShortTermLufs);
  return {
    range: `${w.range} ${long ? `${one(e.loudnessRangeLu)} LU` : "—"}`,
    momentary: `${w.momentary} ${hasLevel(e.maxMomentaryLufs) ? `${one(e.maxMomentaryLufs)} LUFS` : "—"}`,
    shortTerm: `${w.shortTerm} ${long ? `${one(e.maxShortTermLufs)} LUFS` : "—"}`,
  };
}

/** Every word of the loudness range and maxima, to check that none shows. */
export const courseWords = (l: Language): string[] => Object.values(COURSE[l]);
