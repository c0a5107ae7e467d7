// The update prompt (started by the native side or by "check for updates") and the feedback form.
import { useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { Dialog } from "./controls";

export function UpdateDialog() {
  const { store, api } = usePage();
  const w = useWords();
  const state = store.update.value;
  const close = () => { store.update.value = null; };
  if (!state) return null;
  if (state.kind === "checking") {
    return (
      <Dialog open title={w.updateTitle} onClose={close} testId="update-dialog"
        actions={<button type="button" class="btn" onClick={close}>{w.close}</button>}>
        <p role="status" data-testid="update-checking">{w.updateChecking}</p>
      </Dialog>
    );
  }
  if (state.kind === "available") {
    const version = state.latestVersion ?? "";
    return (
      <Dialog open title={w.updateAvailable(version)} onClose={close} testId="update-dialog" class="wide"
        actions={
          <>
            <button type="button" class="btn" data-testid="update-skip"
              onClick={() => { void api.skipUpdateVersion(version); close(); }}>{w.updateSkip}</button>
            <button type="button" class="btn" data-testid="update-later" onClick={close}>{w.updateLater}</button>
            <button type="button" class="btn primary" data-testid="update-download" disabled={!state.downloadUrl}
              onClick={() => { if (state.downloadUrl) void api.openExternalUrl(state.downloadUrl); close(); }}>
              {w.updateDownload}
            </button>
          </>
        }>
        <p class="muted">{w.updateCurrent(state.currentVersion)}</p>
        {state.releaseNotes && (
          <>
            <h3>{w.updateNotes}</h3>
            <div class="notes" tabIndex={0} data-testid="update-notes">{state.releaseNotes}</div>
          </>
        )}
      </Dialog>
    );
  }
  if (state.kind === "latest") {
    return (
      <Dialog open title={w.updateTitle} onClose={close} testId="update-dialog"
        actions={<button type="button" class="btn primary" data-testid="update-ok" onClick={close}>{w.ok}</button>}>
        <p data-testid="update-latest">{w.updateLatest(state.currentVersion)}</p>
      </Dialog>
    );
  }
  return (
    <Dialog open title={w.updateTitle} onClose={close} testId="update-dialog"
      actions={
        <>
          <button type="button" class="btn" onClick={close}>{w.close}</button>
          <button type="button" class="btn primary" data-testid="update-retry"
            onClick={() => { store.update.value = { kind: "checking" }; void api.checkForUpdates(); }}>{w.retry}</button>
        </>
      }>
      <p data-testid="update-failed">{w.updateFailed}</p>
    </Dialog>
  );
}

export function FeedbackDialog(props: { open: boolean; onClose: () => void }) {
  const { api } = usePage();
  const w = useWords();
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [outcome, setOutcome] = useState<"sent" | "failed" | null>(null);
  const close = () => { setOutcome(null); props.onClose(); };
  const send = async () => {
    setSending(true);
    const ok = await api.sendFeedback(text.trim());
    setSending(false);
    setOutcome(ok === true ? "sent" : "failed");
    if (ok === true) setText("");
  };
  return (
    <Dialog open={props.open} title={w.feedbackTitle} onClose={close} testId="feedback-dialog" class="wide"
      actions={
        <>
          <button type="button" class="btn" onClick={close}>{w.close}</button>
          <button type="button" class="btn primary" data-testid="feedback-send"
            disabled={sending || text.trim() === ""} onClick={() => void send()}>{w.send}</button>
        </>
      }>
      <p class="muted">{w.feedbackIntro}</p>
      <label class="field-label" for="feedback-text">{w.feedbackLabel}</label>
      <textarea id="feedback-text" rows={6} value={text} data-testid="feedback-text"
        onInput={(e) => setText((e.currentTarget as HTMLTextAreaElement).value)} />
      {outcome && (
        <p role="status" class={outcome === "sent" ? "ok-text" : "error-text"} data-testid="feedback-outcome">
          {outcome === "sent" ? w.feedbackSent : w.feedbackFailed}
        </p>
      )}
    </Dialog>
  );
}
