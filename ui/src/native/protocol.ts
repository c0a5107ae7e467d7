// The page protocol: every document, event payload and native function that crosses the web
// view, typed in one place. Keys are listed in the order the native side inserts them.

export type EntryStatusWord =
  | "pending"
  | "analyzed"
  | "warning"
  | "skipped"
  | "processing"
  | "done"
  | "failed";
export type StatusLevelWord = "idle" | "busy" | "warning" | "error";
export type JobKindWord = "none" | "import" | "analyze" | "preview" | "export";
export type TargetModeWord = "lufs" | "rms";
export type GainModeWord = "track" | "group";
export type ExportVerifyWord = "off" | "verify" | "csv";
export type ExportFormatWord = "wav" | "flac" | "aiff";
export type ExportBitDepthWord = "source" | "16" | "24" | "32";
export type NamingModeWord = "keep" | "suffix";
export type UiLanguageWord = "en" | "zh";
export type UiThemeWord = "light" | "dark";
export type PreviewLane = "before" | "after";

export interface SettingsObject {
  targetMode: TargetModeWord;
  targetRmsDbfs: number;
  targetLufs: number;
  detentSlotsRms: number[];
  detentSlotsLufs: number[];
  customTargetsRms: number[];
  customTargetsLufs: number[];
  maxGainUpDb: number;
  maxGainDownDb: number;
  silenceThresholdDbfs: number;
  useTruePeakForWarning: boolean;
  enforcePeakCeiling: boolean;
  peakCeilingDb: number;
  processedToleranceDb: number;
  gainMode: GainModeWord;
  exportVerify: ExportVerifyWord;
  exportFormat: ExportFormatWord;
  exportBitDepth: ExportBitDepthWord;
  namingMode: NamingModeWord;
  outputDirectory: string;
  followSystemTheme: boolean;
  uiTheme: UiThemeWord;
  uiLanguage: UiLanguageWord;
  limitPeaks: boolean;
  keepTags: boolean;
}

export interface LevelCheckObject {
  levelDb: number;
  asLufs: boolean;
  peakDb: number;
  deviationDb: number;
  withinTolerance: boolean;
  overCeiling: boolean;
  clipped: boolean;
  message: string;
  limiterReductionDb: number;
  limitedShare: number;
}

export interface EntryObject {
  id: string;
  filename: string;
  relativePath: string;
  measuredLevelDb: number;
  measuredAsLufs: boolean;
  measuredLufsApproximate: boolean;
  measuredPeakDb: number;
  appliedGainDb: number;
  predictedPeakDb: number;
  groupKey: string;
  groupLevelDb: number;
  userOffsetDb: number;
  excluded: boolean;
  processed?: LevelCheckObject;
  exported?: LevelCheckObject;
  outputPath?: string;
  status: EntryStatusWord;
  statusMessage: string;
  isSilentTrack: boolean;
  targetLabel: string;
  waveformPeaks64?: string;
  /** The planner's reason ("gain pulled back to the peak ceiling", …), kept after a check. */
  planReason: string;
  /** Loudness mode: EBU Tech 3342 loudness range in LU, else 0. */
  loudnessRangeLu: number;
  /** Loudness mode: the loudest 400 ms and 3 s, LUFS; -100 when none (RMS mode, or too short). */
  maxMomentaryLufs: number;
  maxShortTermLufs: number;
  /** What made a silent track silent; "" for every other entry (and from a native side without it). */
  silenceReason?: SilenceReasonWord;
}

/** The sample peak under the silence threshold; no loudness block above the absolute (-70 LUFS) or
    the relative gate; a level under the -100 floor. */
export type SilenceReasonWord = "threshold" | "absoluteGate" | "relativeGate" | "noLevel" | "";

export interface LastExportObject {
  exported: number;
  failed: number;
  withinTolerance: number;
  offTarget: number;
  overCeiling: number;
  clipped: number;
  verified: number;
  outputDirectory: string;
  reportFiles: string[];
  reportError: string;
  completedAtMs: number;
  /** The levelled tree's top folder ("<root>_leveled_<target>"), after the fixed keys. */
  exportFolder?: string;
}

/** The full document ("appStateChanged", getAppState). */
export interface StateDocument {
  busy: boolean;
  hasBatch: boolean;
  statusText: string;
  statusLevel: StatusLevelWord;
  jobKind: JobKindWord;
  progressDone: number;
  progressTotal: number;
  cancellable: boolean;
  exportReady: boolean;
  batchPreviewed: boolean;
  paramsDirty: boolean;
  lastExport?: LastExportObject;
  appVersion: string;
  settings: SettingsObject;
  /** Only in the light document, which leaves the entries out: then always true. */
  entriesOmitted?: boolean;
  entries: EntryObject[];
}

export interface StateSummary {
  busy: boolean;
  hasBatch: boolean;
  statusText: string;
}

export interface BusyChangePayload {
  busy: boolean;
  hasBatch: boolean;
  jobKind: JobKindWord;
}

export interface JobProgressPayload {
  busy: boolean;
  cancellable: boolean;
  progressDone: number;
  progressTotal: number;
  statusText: string;
  statusLevel: StatusLevelWord;
}

export interface EntryAnalyzedPayload {
  index: number;
  entry: EntryObject;
}

export interface PreviewTransportPayload {
  id: string;
  lane: PreviewLane;
  playing: boolean;
  position: number;
}

export interface ChromeMetrics {
  titleBarInset: number;
  windowChromeHeight: number;
  workAreaWidth: number;
  workAreaHeight: number;
}

export type UpdatePromptKind = "available" | "latest" | "failed";

export interface UpdatePromptPayload {
  kind: UpdatePromptKind;
  currentVersion: string;
  latestVersion?: string;
  releaseNotes?: string;
  downloadUrl?: string;
}

/** Events the native side sends, by name. */
export interface NativeEventPayloads {
  appStateChanged: StateDocument;
  appBusyChanged: BusyChangePayload;
  jobProgress: JobProgressPayload;
  entryAnalyzed: EntryAnalyzedPayload;
  previewTransport: PreviewTransportPayload;
  windowResizeFinished: boolean;
  updatePrompt: UpdatePromptPayload;
}
export type NativeEventName = keyof NativeEventPayloads;

/** The one event the page sends: asks for the first state document. */
export const BRIDGE_READY_EVENT = "bridgeReady";

/** Values the native side puts into the page's initialisation data. */
export interface InitialisationValues {
  isNative: boolean;
  pageBackgroundHex: string;
  uiTheme: UiThemeWord;
  followSystemTheme: boolean;
  uiLanguage: UiLanguageWord;
  devBuildId: string;
  appVersion: string;
}

/** Every native function with its arguments and the value it completes with. */
export interface NativeFunctions {
  getAppState(summaryOnly?: boolean): Promise<string>;
  browseForFiles(): Promise<boolean>;
  browseOutputDirectory(): Promise<boolean>;
  importPaths(paths: string[] | string): Promise<boolean>;
  previewProcess(): Promise<boolean>;
  exportAll(): Promise<boolean>;
  clearBatch(): Promise<boolean>;
  analyzeAll(): Promise<boolean>;
  cancelJob(): Promise<boolean>;
  resetAdvancedSettings(): Promise<boolean>;
  setUiTheme(theme: UiThemeWord): Promise<boolean>;
  setFollowSystemTheme(on: boolean): Promise<boolean>;
  setUiLanguage(language: UiLanguageWord): Promise<boolean>;
  setLoudnessMode(mode: TargetModeWord): Promise<boolean>;
  setTargetPreset(preset: string): Promise<boolean>;
  setTargetLevelDb(db: number): Promise<boolean>;
  addCustomTargetDb(db: number): Promise<boolean>;
  removeCustomTargetDb(db: number): Promise<boolean>;
  setDetentSlotDb(slot: number, db: number): Promise<boolean>;
  setGainMode(mode: GainModeWord): Promise<boolean>;
  setEntryOffset(id: string, db: number): Promise<boolean>;
  setEntryExcluded(id: string, excluded: boolean): Promise<boolean>;
  revealOutputFolder(): Promise<boolean>;
  revealExportReport(): Promise<boolean>;
  setExportFormat(format: ExportFormatWord, bitDepth: ExportBitDepthWord): Promise<boolean>;
  setExportVerify(mode: ExportVerifyWord): Promise<boolean>;
  setSilenceThresholdDbfs(dbfs: number): Promise<boolean>;
  setMaxGainUpDb(db: number): Promise<boolean>;
  setMaxGainDownDb(db: number): Promise<boolean>;
  setUseTruePeakForWarning(on: boolean): Promise<boolean>;
  setPeakCeiling(enforce: boolean, db: number): Promise<boolean>;
  setNamingMode(mode: NamingModeWord): Promise<boolean>;
  setKeepTags(on: boolean): Promise<boolean>;
  openExternalUrl(url: string): Promise<boolean>;
  sendFeedback(text: string): Promise<boolean>;
  checkForUpdates(): Promise<boolean>;
  skipUpdateVersion(version: string): Promise<boolean>;
  getNativeChromeMetrics(): Promise<ChromeMetrics>;
  requestWindowSize(width: number, height: number, animate?: boolean, durationMs?: number): Promise<boolean>;
  playPreview(id: string, lane: PreviewLane): Promise<boolean>;
  pausePreview(): Promise<boolean>;
  stopPreview(clear?: boolean): Promise<boolean>;
  seekPreview(id: string, position: number): Promise<boolean>;
  setPreviewLane(id: string, lane: PreviewLane): Promise<boolean>;
  setLimitPeaks(on: boolean): Promise<boolean>;
}
export type NativeFunctionName = keyof NativeFunctions;

/** In the order the native side registers them. */
export const NATIVE_FUNCTION_NAMES: readonly NativeFunctionName[] = [
  "getAppState", "browseForFiles", "browseOutputDirectory", "importPaths", "previewProcess",
  "exportAll", "clearBatch", "analyzeAll", "cancelJob", "resetAdvancedSettings", "setUiTheme",
  "setFollowSystemTheme", "setUiLanguage", "setLoudnessMode", "setTargetPreset",
  "setTargetLevelDb", "addCustomTargetDb", "removeCustomTargetDb", "setDetentSlotDb",
  "setGainMode", "setEntryOffset", "setEntryExcluded", "revealOutputFolder",
  "revealExportReport", "setExportFormat", "setExportVerify", "setSilenceThresholdDbfs",
  "setMaxGainUpDb", "setMaxGainDownDb", "setUseTruePeakForWarning", "setPeakCeiling",
  "setNamingMode", "openExternalUrl", "sendFeedback", "checkForUpdates", "skipUpdateVersion",
  "getNativeChromeMetrics", "requestWindowSize", "playPreview", "pausePreview", "stopPreview",
  "seekPreview", "setPreviewLane", "setLimitPeaks", "setKeepTags",
];
