// Form controls shared by the panels: segmented choice, number field, switch and dialog.
import type { ComponentChildren } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { clamp, parseDecimal, roundToStep } from "../lib/format";
import { useWords } from "./context";

let nextId = 0;
export function useId(prefix: string): string {
  const ref = useRef<string>();
  if (!ref.current) ref.current = `${prefix}-${++nextId}`;
  return ref.current;
}

export interface Choice<T extends string> {
  value: T;
  label: string;
  title?: string;
}

/** A row of mutually exclusive buttons; arrow keys move the choice as in a radio group. */
export function Segmented<T extends string>(props: {
  label: string;
  value: T;
  choices: ReadonlyArray<Choice<T>>;
  onChange: (value: T) => void;
  disabled?: boolean;
  class?: string;
  testId?: string;
}) {
  const { value, choices, onChange, disabled } = props;
  const move = (event: KeyboardEvent, index: number) => {
    const step = event.key === "ArrowRight" || event.key === "ArrowDown" ? 1
      : event.key === "ArrowLeft" || event.key === "ArrowUp" ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = choices[(index + step + choices.length) % choices.length];
    onChange(next.value);
    const group = (event.currentTarget as HTMLElement).parentElement;
    (group?.children[(index + step + choices.length) % choices.length] as HTMLElement | undefined)?.focus();
  };
  return (
    <div class={`segmented ${props.class ?? ""}`} role="radiogroup" aria-label={props.label} data-testid={props.testId}>
      {choices.map((choice, index) => {
        const checked = choice.value === value;
        return (
          <button
            type="button"
            role="radio"
            aria-checked={checked}
            tabIndex={checked ? 0 : -1}
            class={checked ? "seg on" : "seg"}
            title={choice.title}
            disabled={disabled}
            onClick={() => !checked && onChange(choice.value)}
            onKeyDown={(e) => move(e, index)}
          >
            {choice.label}
          </button>
        );
      })}
    </div>
  );
}

/**
 * A number typed or stepped with the arrow keys (Shift for ten steps). The value is handed on
 * when the user presses Enter, leaves the field, or pauses after stepping; Esc restores it.
 * Text that is not a number stays in the field, marked, with a note saying so; a value outside
 * the range is set to the nearest end and the note says that too.
 */
export function NumberField(props: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  format: (value: number) => string;
  onCommit: (value: number) => void;
  disabled?: boolean;
  suffix?: string;
  class?: string;
  hideLabel?: boolean;
  /** Labelled by visible text elsewhere: the id of that element. */
  labelledBy?: string;
  tabIndex?: number;
  /** One of the controls a table row's arrow keys walk. */
  cell?: boolean;
  testId?: string;
}) {
  const { value, min, max, step, format, onCommit } = props;
  const w = useWords();
  const [text, setText] = useState<string | null>(null);
  const [note, setNote] = useState<{ text: string; invalid: boolean } | null>(null);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const noteTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const [notePlace, setNotePlace] = useState<{ left: number; top: number } | null>(null);
  const id = useId("num");
  useEffect(() => () => {
    if (pending.current) clearTimeout(pending.current);
    if (noteTimer.current) clearTimeout(noteTimer.current);
  }, []);

  const showNote = (next: { text: string; invalid: boolean } | null) => {
    if (noteTimer.current) { clearTimeout(noteTimer.current); noteTimer.current = null; }
    setNote(next);
    const r = input.current?.getBoundingClientRect();
    // The note floats over whatever is below, so that a field in a clipped table cell can show it.
    if (next && r) setNotePlace({ left: Math.max(4, Math.min(r.left, window.innerWidth - 244)), top: r.bottom + 4 });
    if (next && !next.invalid) noteTimer.current = setTimeout(() => { noteTimer.current = null; setNote(null); }, 3500);
  };

  const shown = text ?? format(value);
  const commit = (next: number) => {
    const rounded = roundToStep(next, step);
    const normal = clamp(rounded, min, max);
    setText(null);
    showNote(normal !== rounded ? { text: w.clampedTo(`${format(normal)}${props.suffix ? ` ${props.suffix}` : ""}`), invalid: false } : null);
    if (Math.abs(normal - value) >= step / 2) onCommit(normal);
  };
  const commitText = () => {
    if (text === null) return;
    const parsed = parseDecimal(text);
    if (parsed === null) showNote({ text: w.notANumber, invalid: true });
    else commit(parsed);
  };
  const stepBy = (count: number) => {
    const base = text !== null ? parseDecimal(text) ?? value : value;
    const next = clamp(roundToStep(base + count * step, step), min, max);
    setText(format(next));
    showNote(null);
    if (pending.current) clearTimeout(pending.current);
    pending.current = setTimeout(() => {
      pending.current = null;
      commit(next);
    }, 450);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      if (pending.current) { clearTimeout(pending.current); pending.current = null; }
      const parsed = parseDecimal(shown);
      if (parsed !== null) commit(parsed);
      else showNote({ text: w.notANumber, invalid: true });
    } else if (event.key === "Escape" && (text !== null || note !== null)) {
      event.preventDefault();
      event.stopPropagation();
      if (pending.current) { clearTimeout(pending.current); pending.current = null; }
      setText(null);
      showNote(null);
    } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      event.stopPropagation();
      stepBy((event.key === "ArrowUp" ? 1 : -1) * (event.shiftKey ? 10 : 1));
    }
  };
  const invalid = note?.invalid === true;
  const noteId = `${id}-note`;
  return (
    <span class={`numfield ${props.class ?? ""}`}>
      {!props.labelledBy && <label for={id} class={props.hideLabel ? "sr-only" : "numlabel"}>{props.label}</label>}
      <span class="numbox">
        <input
          ref={input}
          id={id}
          type="text"
          inputMode="decimal"
          role="spinbutton"
          aria-labelledby={props.labelledBy}
          aria-valuemin={min}
          aria-valuemax={max}
          aria-valuenow={value}
          aria-valuetext={`${format(value)}${props.suffix ? ` ${props.suffix}` : ""}`}
          aria-invalid={invalid}
          aria-describedby={note ? noteId : undefined}
          class={invalid ? "invalid" : ""}
          autoComplete="off"
          spellcheck={false}
          value={shown}
          disabled={props.disabled}
          tabIndex={props.tabIndex}
          data-cell={props.cell ? "" : undefined}
          data-testid={props.testId}
          onInput={(e) => { setText((e.currentTarget as HTMLInputElement).value); if (note) showNote(null); }}
          onBlur={commitText}
          onKeyDown={onKeyDown}
        />
        {props.suffix && <span class="unit" aria-hidden="true">{props.suffix}</span>}
      </span>
      {note && (
        <span id={noteId} class={`field-note ${note.invalid ? "invalid" : ""}`} role={note.invalid ? "alert" : "status"}
          style={notePlace ? { left: `${notePlace.left}px`, top: `${notePlace.top}px` } : undefined}
          data-testid={props.testId ? `${props.testId}-note` : undefined}>
          {note.text}
        </span>
      )}
    </span>
  );
}

export function Switch(props: {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  hideLabel?: boolean;
  testId?: string;
}) {
  return (
    <label class={`switch ${props.disabled ? "disabled" : ""}`}>
      <input
        type="checkbox"
        role="switch"
        checked={props.checked}
        disabled={props.disabled}
        data-testid={props.testId}
        aria-label={props.hideLabel ? props.label : undefined}
        onChange={(e) => props.onChange((e.currentTarget as HTMLInputElement).checked)}
      />
      <span class="track" aria-hidden="true"><span class="thumb" /></span>
      {!props.hideLabel && <span class="switch-label">{props.label}</span>}
    </label>
  );
}

/** A modal dialog on the browser's own top layer: focus stays inside and Esc closes it. */
export function Dialog(props: {
  open: boolean;
  title: string;
  onClose: () => void;
  children: ComponentChildren;
  actions?: ComponentChildren;
  class?: string;
  testId?: string;
}) {
  const ref = useRef<HTMLDialogElement>(null);
  const titleId = useId("dlg");
  // Modal in the same task as the render that shows it (not a frame later), so that a key pressed
  // at once, such as Esc, already reaches the dialog and not the page under it.
  useLayoutEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (props.open && !dialog.open) dialog.showModal();
    if (!props.open && dialog.open) dialog.close();
  }, [props.open]);
  if (!props.open) return null;
  return (
    <dialog
      ref={ref}
      class={`dialog ${props.class ?? ""}`}
      aria-labelledby={titleId}
      data-testid={props.testId}
      onCancel={(e) => { e.preventDefault(); props.onClose(); }}
      onClick={(e) => { if (e.target === ref.current) props.onClose(); }}
    >
      <div class="dialog-body">
        <header class="dialog-head">
          <h2 id={titleId}>{props.title}</h2>
        </header>
        <div class="dialog-content">{props.children}</div>
        {props.actions && <footer class="dialog-actions">{props.actions}</footer>}
      </div>
    </dialog>
  );
}
