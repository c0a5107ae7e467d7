// The top 60 pixels: the job actions and the target strip. The native busy veil leaves this band
// uncovered, so Cancel stays reachable during a preview run or an export.
import { usePage, useWords } from "./context";
import { Icon, type IconName } from "./Icon";
import { Dialog, NumberField, Segmented } from "./controls";
import { useState } from "preact/hooks";
import { batchActions, nextStep } from "../state/actions";
import { activeTarget } from "../state/target";
import { fixed1, sameDb } from "../lib/format";
import type { GainModeWord, TargetModeWord } from "../native/protocol";
import { MoreMenu } from "./MoreMenu";

export type DialogName = "export" | "advanced" | "targets" | "feedback";

function ActionButton(props: {
  icon: IconName;
  label: string;
  title: string;
  enabled: boolean;
  onClick: () => void;
  primary?: boolean;
  testId: string;
}) {
  return (
    <button
      type="button"
      class={`btn ${props.primary && props.enabled ? "primary" : ""}`}
      disabled={!props.enabled}
      title={props.title}
      aria-label={props.label}
      data-testid={props.testId}
      onClick={props.onClick}
    >
      <Icon name={props.icon} />
      <span>{props.label}</span>
    </button>
  );
}

export function ActionBar(props: { wide: boolean; openDialog: (name: DialogName) => void }) {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.controls.value;
  const actions = batchActions(app, store.presence.value, store.entriesStale.value);
  const entryCount = store.rows.value.length;
  const next = nextStep(app, actions);
  const [confirmClear, setConfirmClear] = useState(false);
  return (
    <div class="actionbar" role="toolbar" aria-label={w.appName}>
      <div class="brand" aria-hidden="true">
        <span class="logo"><Icon name="analyze" size={14} /></span>
        <span class="brand-name">{w.appName}</span>
      </div>
      <ActionButton icon="plus" label={w.addFiles} title={w.addFilesHint} enabled={actions.addFiles}
        primary={next === "add"} testId="action-add" onClick={() => void api.browseForFiles()} />
      <ActionButton icon="analyze" label={w.analyze} title={w.analyzeHint} enabled={actions.analyze}
        primary={next === "analyze"} testId="action-analyze" onClick={() => void api.analyzeAll()} />
      <ActionButton icon="render" label={w.previewProcess} title={w.previewHint} enabled={actions.previewProcess}
        primary={next === "preview"} testId="action-preview" onClick={() => void api.previewProcess()} />
      <ActionButton icon="export" label={w.exportAll} title={w.exportHint} enabled={actions.exportAll}
        primary={next === "export"} testId="action-export" onClick={() => void api.exportAll()} />
      {app.busy && (
        <ActionButton icon="stop" label={w.cancel} title={w.cancelHint} enabled={actions.cancel}
          testId="action-cancel" onClick={() => void api.cancelJob()} />
      )}
      <span class="spacer" />
      {entryCount > 0 && <span class="count" data-testid="file-count">{w.files(entryCount)}</span>}
      <button type="button" class="icon-btn" title={w.clearHint} aria-label={w.clear} disabled={!actions.clear}
        data-testid="action-clear" onClick={() => setConfirmClear(true)}>
        <Icon name="clear" />
      </button>
      <Dialog open={confirmClear} title={w.clearConfirmTitle} onClose={() => setConfirmClear(false)} testId="clear-dialog"
        actions={
          <>
            <button type="button" class="btn" data-testid="clear-cancel" onClick={() => setConfirmClear(false)}>{w.cancel}</button>
            <button type="button" class="btn danger" data-testid="clear-confirm"
              onClick={() => { setConfirmClear(false); void api.clearBatch(); }}>{w.clearConfirm}</button>
          </>
        }>
        <p>{w.clearConfirmText(entryCount)}</p>
      </Dialog>
      {!props.wide && (
        <>
          <button type="button" class="icon-btn" title={w.exportSettings} aria-label={w.exportSettings}
            data-testid="open-export-settings" onClick={() => props.openDialog("export")}>
            <Icon name="gear" />
          </button>
          <button type="button" class="icon-btn" title={w.advancedSettings} aria-label={w.advancedSettings}
            data-testid="open-advanced-settings" onClick={() => props.openDialog("advanced")}>
            <Icon name="sliders" />
          </button>
        </>
      )}
      <MoreMenu openDialog={props.openDialog} />
    </div>
  );
}

export function TargetBar(props: { wide: boolean; openDialog: (name: DialogName) => void }) {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.controls.value;
  const s = app.settings;
  const editable = !app.busy;
  const { value: target, slots, unit } = activeTarget(s);
  return (
    <div class="targetbar" role="group" aria-label={w.target}>
      <span class="bar-label" id="target-label"><Icon name="target" size={13} /><span>{w.targetLabel}</span></span>
      <Segmented<TargetModeWord>
        label={w.targetMode}
        value={s.targetMode}
        disabled={!editable}
        testId="target-mode"
        choices={[
          { value: "lufs", label: w.modeLufs },
          { value: "rms", label: w.modeRms },
        ]}
        onChange={(mode) => void api.setLoudnessMode(mode)}
      />
      <div class="detents" role="group" aria-label={w.detents}>
        {slots.map((slot, index) => {
          const on = sameDb(slot, target);
          return (
            <button
              key={index}
              type="button"
              class={on ? "detent on" : "detent"}
              aria-pressed={on}
              disabled={!editable}
              data-testid={`detent-${index}`}
              title={`${w.slot(index + 1)}: ${fixed1(slot)} ${unit}`}
              onClick={() => !on && void api.setTargetLevelDb(slot)}
            >
              {fixed1(slot)}
            </button>
          );
        })}
      </div>
      <NumberField
        label={w.targetValue}
        labelledBy="target-label"
        value={target}
        min={-60}
        max={0}
        step={0.5}
        format={fixed1}
        suffix={unit}
        disabled={!editable}
        class="target-value"
        testId="target-value"
        onCommit={(v) => void api.setTargetLevelDb(v)}
      />
      {!props.wide && (
        <button type="button" class="btn small" data-testid="open-targets" disabled={!editable}
          aria-label={w.targetMenu} title={w.targetMenu} onClick={() => props.openDialog("targets")}>
          <span class="targets-word" aria-hidden="true">{w.targetMenu}</span>
          <span class="targets-icon" aria-hidden="true"><Icon name="more" size={14} /></span>
        </button>
      )}
      <span class="spacer" />
      <Segmented<GainModeWord>
        label={w.gainMode}
        value={s.gainMode}
        disabled={!editable}
        testId="gain-mode"
        choices={[
          { value: "track", label: w.gainTrack },
          { value: "group", label: w.gainGroup, title: w.gainModeHint },
        ]}
        onChange={(mode) => void api.setGainMode(mode)}
      />
    </div>
  );
}

