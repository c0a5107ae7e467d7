// The "more" menu: theme, language, window size, update check and feedback.
import { useEffect, useRef, useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { Icon } from "./Icon";
import type { DialogName } from "./Header";
import { compactWindowSize, largeWindowSize } from "../lib/windowSize";

type ThemeChoice = "light" | "dark" | "system";

export function MoreMenu(props: { openDialog: (name: DialogName) => void }) {
  const { store, api } = usePage();
  const w = useWords();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const app = store.controls.value;
  const s = app.settings;
  const editable = !app.busy;
  const theme: ThemeChoice = s.followSystemTheme ? "system" : s.uiTheme;

  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onDown);
    const first = root.current?.querySelector<HTMLElement>("[role^=menuitem]:not([disabled])");
    first?.focus();
    return () => document.removeEventListener("pointerdown", onDown);
  }, [open]);

  const close = (refocus = true) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  const run = (action: () => void) => () => {
    close();
    action();
  };
  const chooseTheme = (choice: ThemeChoice) => {
    if (choice === "system") {
      void api.setFollowSystemTheme(true);
    } else {
      if (s.followSystemTheme) void api.setFollowSystemTheme(false);
      void api.setUiTheme(choice);
    }
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const items = Array.from(root.current?.querySelectorAll<HTMLElement>("[role^=menuitem]:not([disabled])") ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      close();
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      const step = e.key === "ArrowDown" ? 1 : -1;
      items[(at + step + items.length) % items.length]?.focus();
    } else if (e.key === "Tab") {
      close(false);
    }
  };
  const chrome = store.chrome.value;
  const radio = (checked: boolean, label: string, onPick: () => void, testId: string, disabled = false) => (
    <button type="button" role="menuitemradio" aria-checked={checked} class="menu-item" disabled={disabled}
      data-testid={testId} onClick={run(onPick)}>
      <span class="menu-check" aria-hidden="true">{checked ? <Icon name="check" size={14} /> : null}</span>
      {label}
    </button>
  );
  return (
    <div class="menu-root" ref={root} onKeyDown={onKeyDown}>
      <button ref={button} type="button" class="icon-btn" aria-haspopup="menu" aria-expanded={open}
        aria-label={w.more} title={w.more} data-testid="open-menu" onClick={() => setOpen(!open)}>
        <Icon name="more" />
      </button>
      {open && (
        <div class="menu" role="menu" aria-label={w.more} data-testid="menu">
          <div class="menu-heading" role="presentation">{w.theme}</div>
          {radio(theme === "light", w.themeLight, () => chooseTheme("light"), "theme-light", !editable)}
          {radio(theme === "dark", w.themeDark, () => chooseTheme("dark"), "theme-dark", !editable)}
          {radio(theme === "system", w.themeSystem, () => chooseTheme("system"), "theme-system", !editable)}
          <div class="menu-heading" role="presentation">{w.language}</div>
          {radio(s.uiLanguage === "en", "English", () => void api.setUiLanguage("en"), "lang-en", !editable)}
          {radio(s.uiLanguage === "zh", "中文", () => void api.setUiLanguage("zh"), "lang-zh", !editable)}
          <div class="menu-sep" role="separator" />
          <button type="button" role="menuitem" class="menu-item" data-testid="window-compact"
            onClick={run(() => { const [cw, ch] = compactWindowSize(); void api.requestWindowSize(cw, ch, true); })}>
            <span class="menu-check" />{w.compactWindow}
          </button>
          <button type="button" role="menuitem" class="menu-item" data-testid="window-large"
            onClick={run(() => { const [lw, lh] = largeWindowSize(chrome); void api.requestWindowSize(lw, lh, true); })}>
            <span class="menu-check" />{w.largeWindow}
          </button>
          <div class="menu-sep" role="separator" />
          <button type="button" role="menuitem" class="menu-item" data-testid="check-updates"
            onClick={run(() => { store.update.value = { kind: "checking" }; void api.checkForUpdates(); })}>
            <span class="menu-check" />{w.checkForUpdates}
          </button>
          <button type="button" role="menuitem" class="menu-item" data-testid="open-feedback"
            onClick={run(() => props.openDialog("feedback"))}>
            <span class="menu-check" />{w.feedback}
          </button>
        </div>
      )}
    </div>
  );
}
