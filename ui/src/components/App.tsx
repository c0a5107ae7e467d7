// The whole page: header band, batch table (with the settings beside it in a wide window),
// last export, status bar, and the dialogs.
import { useEffect, useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { ActionBar, TargetBar, type DialogName } from "./Header";
import { BatchTable } from "./BatchTable";
import { AdvancedPanel, ExportPanel, TargetPanel } from "./SettingsPanels";
import { LastExportStrip, StatusBar, StepHint } from "./StatusBar";
import { FeedbackDialog, UpdateDialog } from "./Prompts";
import { Dialog } from "./controls";
import { GlyphWarmup } from "./GlyphWarmup";
import { RowWarmup } from "./RowWarmup";
import { togglePlayback } from "../state/audition";

/** From this width the settings stay open beside the table. */
export const WIDE_LAYOUT_MIN_WIDTH = 1180;

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

function isTyping(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || el === document.body) return false;
  return el.closest("input, textarea, select, button, [role=slider], [role=menu], dialog") !== null;
}

export function App() {
  const { store, api } = usePage();
  const w = useWords();
  const wide = useWindowWidth() >= WIDE_LAYOUT_MIN_WIDTH;
  const [dialog, setDialog] = useState<DialogName | null>(null);
  const inset = store.chrome.value?.titleBarInset ?? 0;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== " " || isTyping(e.target) || e.defaultPrevented) return;
      const id = store.selectedId.value;
      if (id === null) return;
      e.preventDefault();
      togglePlayback(store, api, id);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [store, api]);

  const close = () => setDialog(null);
  const settingsDialog = (name: DialogName, title: string, body: preact.ComponentChildren) => (
    <Dialog open={dialog === name} title={title} onClose={close} testId={`${name}-dialog`} class="wide"
      actions={<button type="button" class="btn" data-testid="dialog-close" onClick={close}>{w.close}</button>}>
      {body}
    </Dialog>
  );
  return (
    <div class={`app ${wide ? "is-wide" : ""} ${store.controls.value.busy ? "is-busy" : ""}`} style={{ "--title-inset": `${inset}px` }}>
      <header class="header">
        <ActionBar wide={wide} openDialog={setDialog} />
        <TargetBar wide={wide} openDialog={setDialog} />
      </header>
      <main class="main">
        <BatchTable />
        {wide && (
          <aside class="sidebar" aria-label={w.target} data-testid="sidebar">
            <h2 class="side-title">{w.target}</h2>
            <TargetPanel />
            <h2 class="side-title">{w.exportSettings}</h2>
            <ExportPanel />
            <h2 class="side-title">{w.advancedSettings}</h2>
            <AdvancedPanel />
          </aside>
        )}
      </main>
      <div class="notices">
        <StepHint />
        <LastExportStrip />
      </div>
      <StatusBar />
      {settingsDialog("targets", w.target, <TargetPanel />)}
      {settingsDialog("export", w.exportSettings, <ExportPanel />)}
      {settingsDialog("advanced", w.advancedSettings, <AdvancedPanel />)}
      <FeedbackDialog open={dialog === "feedback"} onClose={close} />
      <UpdateDialog />
      <GlyphWarmup />
      <RowWarmup />
    </div>
  );
}
