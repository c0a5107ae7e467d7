// What a row says about its file: the status chip's word and colour, judged by the outcome once the
// file has been checked (on target, off target, failed) rather than by the job that ran last, and
// the reason line beside it, which keeps the planner's reason after the check.
import type { EntryObject, JobKindWord, LevelCheckObject, SilenceReasonWord } from "../native/protocol";
import { fixed1, formatDeviation } from "./format";
import type { Words } from "./i18n";

export type Tone = "muted" | "neutral" | "ok" | "warn" | "error" | "busy";

export type OutcomeKind =
  | "pending" | "analyzed" | "warning" | "skipped" | "silent" | "excluded" | "working"
  | "onTarget" | "offTarget" | "overCeiling" | "clipped" | "checked" | "failed";

export interface RowOutcome {
  kind: OutcomeKind;
  label: string;
  tone: Tone;
  /** The reasons, joined: the verdict or deviation first, then the planner's reason. */
  reason: string;
}

export type OutcomeEntry = Pick<EntryObject, "status" | "isSilentTrack" | "excluded" | "statusMessage" | "processed" | "exported"> & {
  planReason?: string;
  silenceReason?: SilenceReasonWord;
  measuredLufsApproximate?: boolean;
};

/** The check that decides the outcome: the re-measured file when there is one, else the in-memory check. */
export function decidingCheck(entry: Pick<EntryObject, "processed" | "exported">): LevelCheckObject | undefined {
  return entry.exported ?? entry.processed;
}

export function outcomeKind(entry: OutcomeEntry): OutcomeKind {
  if (entry.isSilentTrack) return "silent";
  if (entry.excluded) return "excluded";
  switch (entry.status) {
    case "failed": return "failed";
    case "processing": return "working";
    case "warning": return "warning";
    case "analyzed": return "analyzed";
    case "skipped": return "skipped";
    case "done": {
      const check = decidingCheck(entry);
      if (!check) return "checked";
      if (check.clipped) return "clipped";
      if (check.overCeiling) return "overCeiling";
      return check.withinTolerance ? "onTarget" : "offTarget";
    }
    default: return "pending";
  }
}

const TONES: Record<OutcomeKind, Tone> = {
  pending: "muted", analyzed: "neutral", warning: "warn", skipped: "muted", silent: "muted", excluded: "muted",
  working: "busy", onTarget: "ok", offTarget: "warn", overCeiling: "warn", clipped: "error", checked: "neutral",
  failed: "error",
};

function labelOf(w: Words, kind: OutcomeKind, jobKind: JobKindWord): string {
  switch (kind) {
    case "silent": return w.statusSilent;
    case "excluded": return w.statusExcluded;
    case "failed": return w.statusFailed;
    case "working": return jobKind === "export" ? w.statusExporting : w.statusChecking;
    case "warning": return w.statusWarning;
    case "analyzed": return w.statusAnalyzed;
    case "skipped": return w.statusSkipped;
    case "checked": return w.statusDone;
    case "onTarget": return w.statusOnTarget;
    case "offTarget": return w.statusOffTarget;
    case "overCeiling": return w.statusOverCeiling;
    case "clipped": return w.statusClipped;
    default: return w.statusPending;
  }
}

const JOIN = "，";

/** Joins message parts as the native side does, each part once: the check's message may already carry the plan's reason. */
function joined(...parts: Array<string | undefined>): string {
  const seen: string[] = [];
  for (const part of parts) {
    for (const piece of (part ?? "").split(JOIN)) if (piece && !seen.includes(piece)) seen.push(piece);
  }
  return seen.join(JOIN);
}

/** What made the track silent, as the native side decided it: the threshold is one rule of several. */
function silentReason(w: Words, reason: SilenceReasonWord | undefined, silenceThresholdDbfs: number): string {
  switch (reason) {
    case "threshold": return w.silentReason(fixed1(silenceThresholdDbfs));
    case "absoluteGate": return w.silentGateReason;
    case "relativeGate": return w.silentRelativeGateReason;
    case "noLevel": return w.silentNoLevelReason;
    default: return w.silentOtherReason;
  }
}

function reasonOf(w: Words, kind: OutcomeKind, entry: OutcomeEntry, silenceThresholdDbfs: number): string {
  const plan = joined(entry.planReason, entry.measuredLufsApproximate ? w.ungatedNote : undefined);
  switch (kind) {
    case "silent": return silentReason(w, entry.silenceReason, silenceThresholdDbfs);
    case "excluded": return w.excludedReason;
    case "failed": return joined(entry.statusMessage, w.failedReason);
    case "working": return plan;
    case "pending": return entry.statusMessage;
    case "onTarget": case "offTarget": case "overCeiling": case "clipped": {
      const check = decidingCheck(entry)!;
      const deviation = check.withinTolerance ? undefined : `${formatDeviation(check.deviationDb)} dB`;
      return joined(check.message || deviation, plan);
    }
    default: return joined(entry.statusMessage, plan);
  }
}

export function entryOutcome(
  w: Words,
  entry: OutcomeEntry,
  context: { jobKind: JobKindWord; silenceThresholdDbfs: number },
): RowOutcome {
  const kind = outcomeKind(entry);
  return {
    kind,
    label: labelOf(w, kind, context.jobKind),
    tone: TONES[kind],
    reason: reasonOf(w, kind, entry, context.silenceThresholdDbfs),
  };
}

/** Rows the "needs attention" filter keeps: warnings, files off target or over the ceiling, failures. */
export function needsAttention(kind: OutcomeKind): boolean {
  return kind === "warning" || kind === "failed" || kind === "offTarget" || kind === "overCeiling" || kind === "clipped";
}

/** Worst first, for sorting by status. */
const SEVERITY: Record<OutcomeKind, number> = {
  failed: 0, clipped: 1, overCeiling: 2, offTarget: 3, warning: 4, working: 5, pending: 6, analyzed: 7,
  checked: 8, onTarget: 9, skipped: 10, excluded: 11, silent: 12,
};

export function severity(kind: OutcomeKind): number {
  return SEVERITY[kind];
}
