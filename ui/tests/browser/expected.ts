// What the page should show for a document's values, written out independently of the page's own
// formatting code: its words for each status, one decimal, a "+" on positive gains.
import type { EntryObject } from "../../src/native/protocol";
import type { Language } from "../fixtures/nativeDocuments";

const STATUS = {
  en: {
    pending: "Pending", analyzed: "Analyzed", warning: "Warning", skipped: "Skipped", processing: "Processing…",
    done: "Done", failed: "Failed", silent: "Silent track", excluded: "Excluded",
  },
  zh: {
    pending: "待分析", analyzed: "已分析", warning: "警告", skipped: "已跳过", processing: "处理中…",
    done: "完成", failed: "失败", silent: "静音轨道", excluded: "已排除",
  },
} as const;

export const statusLabel = (e: EntryObject, l: Language): string =>
  e.isSilentTrack ? STATUS[l].silent : e.excluded ? STATUS[l].excluded : STATUS[l][e.status];

export const one = (db: number): string => (db.toFixed(1) === "-0.0" ? "0.0" : db.toFixed(1));
export const hasLevel = (db: number): boolean => db > -99;
export const signed = (db: number): string => (Number(one(db)) > 0 ? `+${one(db)}` : one(db));

/** The measured level's text without its unit: a dash for none, "≈" when measured ungated. */
export const measuredText = (e: EntryObject): string =>
  hasLevel(e.measuredLevelDb) ? `${e.measuredLufsApproximate ? "≈" : ""}${one(e.measuredLevelDb)}` : "—";

/** Whether the row shows a planned gain: measured, and not waiting or failed. */
export const planned = (e: EntryObject): boolean =>
  hasLevel(e.measuredLevelDb) && e.status !== "pending" && e.status !== "failed";
