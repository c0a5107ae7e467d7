// Form controls shared by the panels: segmented choice, number field, switch and dialog.
import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { clamp, parseDecimal, roundToStep } from "../lib/format";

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
  testId?: string;
}) {
  const { value, min, max, step, format, onCommit } = props;
  const [text, setText] = useState<string | null>(null);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const id = useId("num");
  useEffect(() => () => { if (pending.current) clearTimeout(pending.current); }, []);

  const shown = text ?? format(value);
  const commit = (next: number) => {
    const normal = clamp(roundToStep(next, step), min, max);
    setText(null);
    if (Math.abs(normal - value) >= step / 2) onCommit(normal);
  };
  const commitText = () => {
    if (text === null) return;
    const parsed = parseDecimal(text);
    if (parsed === null) setText(null);
    else commit(parsed);
  };
  const stepBy = (count: number) => {
    const base = text !== null ? parseDecimal(text) ?? value : value;
    const next = clamp(roundToStep(base + count * step, step), min, max);
    setText(format(next));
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
    } else if (event.key === "Escape" && text !== null) {
      event.preventDefault();
      event.stopPropagation();
      if (pending.current) { clearTimeout(pending.current); pending.current = null; }
      setText(null);
    } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      stepBy((event.key === "ArrowUp" ? 1 : -1) * (event.shiftKey ? 10 : 1));
    }
  };
  return (
    <span class={`numfield ${props.class ?? ""}`}>
      <label for={id} class={props.hideLabel ? "sr-only" : "numlabel"}>{props.label}</label>
      <span class="numbox">
        <input
          id={id}
          type="text"
          inputMode="decimal"
          role="spinbutton"
          aria-valuemin={min}
          aria-valuemax={max}
          aria-valuenow={value}
          aria-valuetext={`${format(value)}${props.suffix ? ` ${props.suffix}` : ""}`}
          autoComplete="off"
          spellcheck={false}
          value={shown}
          disabled={props.disabled}
          data-testid={props.testId}
          onInput={(e) => setText((e.currentTarget as HTMLInputElement).value)}
          onBlur={commitText}
          onKeyDown={onKeyDown}
        />
        {props.suffix && <span class="unit" aria-hidden="true">{props.suffix}</span>}
      </span>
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
  useEffect(() => {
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
