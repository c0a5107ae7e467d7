// The settings forms. Each is shown in a dialog in a small window and in the side panel of a
// wide one. Every change goes straight to the native side, which saves it.
import { useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { Icon } from "./Icon";
import { NumberField, Segmented, Switch } from "./controls";
import { fixed1, sameDb } from "../lib/format";
import { activeTarget } from "../state/target";
import type { ExportBitDepthWord, ExportFormatWord, ExportVerifyWord, NamingModeWord } from "../native/protocol";

export const PRESETS = { lufs: [-14, -16, -18, -23, -24, -27], rms: [-12, -14, -16, -18, -20, -23] } as const;

export function TargetPanel() {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.controls.value;
  const editable = !app.busy;
  const { lufs, value: target, slots, custom, unit } = activeTarget(app.settings);
  const presets = lufs ? PRESETS.lufs : PRESETS.rms;
  const [fine, setFine] = useState<number | null>(null);
  const isPreset = presets.some((p) => sameDb(p, target));
  const isCustom = custom.some((c) => sameDb(c, target));

  const choice = (value: number, testId: string) => {
    const on = sameDb(value, target);
    return (
      <button type="button" class={on ? "pill on" : "pill"} aria-pressed={on} disabled={!editable}
        data-testid={testId} onClick={() => !on && void api.setTargetLevelDb(value)}>
        {fixed1(value)}
      </button>
    );
  };
  return (
    <section class="panel-section" aria-label={w.target} data-testid="target-panel">
      <h3>{w.presets} <span class="muted">{unit}</span></h3>
      <div class="pills">{presets.map((p) => choice(p, `preset-${p}`))}</div>

      <h3>{w.customTargets}</h3>
      {custom.length === 0 ? <p class="muted small">{w.noCustomTargets}</p> : (
        <ul class="pills" aria-label={w.customTargets}>
          {custom.map((c) => (
            <li key={c} class="pill-pair">
              {choice(c, `custom-${c}`)}
              <button type="button" class="mini" aria-label={w.removeCustomTarget(fixed1(c))}
                title={w.removeCustomTarget(fixed1(c))} disabled={!editable} data-testid={`remove-custom-${c}`}
                onClick={() => void api.removeCustomTargetDb(c)}>
                <Icon name="close" size={11} />
              </button>
            </li>
          ))}
        </ul>
      )}

      <h3>{w.fineTarget}</h3>
      <div class="fine-row">
        <input
          type="range"
          min={-60}
          max={0}
          step={0.5}
          value={fine ?? target}
          disabled={!editable}
          aria-label={w.fineTarget}
          aria-valuetext={`${fixed1(fine ?? target)} ${unit}`}
          data-testid="fine-target"
          onInput={(e) => setFine(Number((e.currentTarget as HTMLInputElement).value))}
          onChange={(e) => {
            const v = Number((e.currentTarget as HTMLInputElement).value);
            setFine(null);
            if (!sameDb(v, target)) void api.setTargetLevelDb(v);
          }}
        />
        <span class="fine-value">{fixed1(fine ?? target)} {unit}</span>
        <button type="button" class="btn small" title={w.addCustomTargetHint} data-testid="add-custom"
          disabled={!editable || isPreset || isCustom || custom.length >= 16}
          onClick={() => void api.addCustomTargetDb(target)}>
          <Icon name="plus" size={12} /><span>{w.addCustomTarget}</span>
        </button>
      </div>

      <h3 title={w.slotHint}>{w.detents}</h3>
      <div class="slots">
        {slots.map((slot, index) => (
          <NumberField
            key={index}
            label={w.slot(index + 1)}
            value={slot}
            min={-60}
            max={0}
            step={0.5}
            format={fixed1}
            disabled={!editable}
            testId={`slot-${index}`}
            onCommit={(v) => void api.setDetentSlotDb(index, v)}
          />
        ))}
      </div>
    </section>
  );
}

export function ExportPanel() {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.controls.value;
  const s = app.settings;
  const editable = !app.busy;
  return (
    <section class="panel-section form" aria-label={w.exportSettings} data-testid="export-panel">
      <div class="field">
        <span class="field-label">{w.format}</span>
        <Segmented<ExportFormatWord> label={w.format} value={s.exportFormat} disabled={!editable} testId="export-format"
          choices={[{ value: "wav", label: "WAV" }, { value: "flac", label: "FLAC" }, { value: "aiff", label: "AIFF" }]}
          onChange={(f) => void api.setExportFormat(f, s.exportBitDepth)} />
      </div>
      <div class="field">
        <span class="field-label">{w.bitDepth}</span>
        <Segmented<ExportBitDepthWord> label={w.bitDepth} value={s.exportBitDepth} disabled={!editable} testId="export-depth"
          choices={[
            { value: "source", label: w.bitDepthSource }, { value: "16", label: "16" },
            { value: "24", label: "24" }, { value: "32", label: "32" },
          ]}
          onChange={(d) => void api.setExportFormat(s.exportFormat, d)} />
      </div>
      <div class="field">
        <span class="field-label">{w.naming}</span>
        <Segmented<NamingModeWord> label={w.naming} value={s.namingMode} disabled={!editable} testId="export-naming"
          choices={[{ value: "keep", label: w.namingKeep }, { value: "suffix", label: w.namingSuffix, title: "_leveled" }]}
          onChange={(m) => void api.setNamingMode(m)} />
      </div>
      <div class="field">
        <span class="field-label">{w.verification}</span>
        <Segmented<ExportVerifyWord> label={w.verification} value={s.exportVerify} disabled={!editable} testId="export-verify"
          class="wrap"
          choices={[
            { value: "off", label: w.verifyOff }, { value: "verify", label: w.verifyOn },
            { value: "csv", label: w.verifyCsv },
          ]}
          onChange={(v) => void api.setExportVerify(v)} />
      </div>
      <Switch label={w.keepTags} checked={s.keepTags} disabled={!editable} testId="keep-tags"
        onChange={(on) => void api.setKeepTags(on)} />
      <div class="field">
        <span class="field-label">{w.outputFolder}</span>
        <div class="folder-row">
          <span class={`folder-path ${s.outputDirectory ? "" : "muted"}`} title={s.outputDirectory} data-testid="output-folder">
            {s.outputDirectory || w.outputFolderNone}
          </span>
          <button type="button" class="btn small" disabled={!editable} data-testid="browse-output"
            onClick={() => void api.browseOutputDirectory()}>
            <Icon name="folder" size={13} /><span>{w.browse}</span>
          </button>
        </div>
      </div>
      {!editable && <p class="muted small">{w.settingsBusy}</p>}
    </section>
  );
}

export function AdvancedPanel() {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.controls.value;
  const s = app.settings;
  const editable = !app.busy;
  const peakUnit = s.useTruePeakForWarning ? "dBTP" : "dBFS";
  return (
    <section class="panel-section form" aria-label={w.advancedSettings} data-testid="advanced-panel">
      <div class="grid2">
        <NumberField label={w.maxGainUp} value={s.maxGainUpDb} min={0} max={48} step={0.5} format={fixed1}
          suffix="dB" disabled={!editable} testId="max-gain-up" onCommit={(v) => void api.setMaxGainUpDb(v)} />
        <NumberField label={w.maxGainDown} value={s.maxGainDownDb} min={0} max={96} step={0.5} format={fixed1}
          suffix="dB" disabled={!editable} testId="max-gain-down" onCommit={(v) => void api.setMaxGainDownDb(v)} />
        <NumberField label={w.silenceThreshold} value={s.silenceThresholdDbfs} min={-120} max={-10} step={1}
          format={fixed1} suffix="dBFS" disabled={!editable} testId="silence-threshold"
          onCommit={(v) => void api.setSilenceThresholdDbfs(v)} />
        <NumberField label={w.ceilingLevel} value={s.peakCeilingDb} min={-12} max={0} step={0.1} format={fixed1}
          suffix={peakUnit} disabled={!editable} testId="ceiling-level"
          onCommit={(v) => void api.setPeakCeiling(s.enforcePeakCeiling, v)} />
      </div>
      <Switch label={w.enforceCeiling} checked={s.enforcePeakCeiling} disabled={!editable} testId="enforce-ceiling"
        onChange={(on) => void api.setPeakCeiling(on, s.peakCeilingDb)} />
      <Switch label={w.limitPeaks} checked={s.limitPeaks} disabled={!editable || !s.enforcePeakCeiling} testId="limit-peaks"
        onChange={(on) => void api.setLimitPeaks(on)} />
      <Switch label={w.truePeak} checked={s.useTruePeakForWarning} disabled={!editable} testId="true-peak"
        onChange={(on) => void api.setUseTruePeakForWarning(on)} />
      <div class="row-end">
        <button type="button" class="btn small" title={w.resetAdvancedHint} disabled={!editable}
          data-testid="reset-advanced" onClick={() => void api.resetAdvancedSettings()}>
          <Icon name="reset" size={13} /><span>{w.resetAdvanced}</span>
        </button>
      </div>
      {!editable && <p class="muted small">{w.settingsBusy}</p>}
    </section>
  );
}
