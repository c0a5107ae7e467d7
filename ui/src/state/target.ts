// The target values of the loudness mode in use: the one place that chooses between the LUFS and
// the RMS halves of the settings.
import type { SettingsObject } from "../native/protocol";

export interface ActiveTarget {
  lufs: boolean;
  value: number;
  slots: readonly number[];
  custom: readonly number[];
  unit: "LUFS" | "dBFS";
}

export function activeTarget(s: SettingsObject): ActiveTarget {
  const lufs = s.targetMode === "lufs";
  return {
    lufs,
    value: lufs ? s.targetLufs : s.targetRmsDbfs,
    slots: lufs ? s.detentSlotsLufs : s.detentSlotsRms,
    custom: lufs ? s.customTargetsLufs : s.customTargetsRms,
    unit: lufs ? "LUFS" : "dBFS",
  };
}
