// The batch table. Only the rows in view (and a few either side) are in the document, so a batch
// of thousands scrolls as smoothly as one of ten. The table is one stop for Tab: the arrow keys
// move between rows (Up, Down, Home, End) and along a row's controls (Right, Left; Esc back to
// the row).
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { EntryRowView, ROW_CONTROLS, ROW_HEIGHT, entryDetail } from "./EntryRowView";
import { Icon } from "./Icon";
import { batchActions } from "../state/actions";
import { togglePlayback } from "../state/audition";
import type { SortKey } from "../state/store";

const OVERSCAN = 4;
/** The room the header leaves at its right for the table's scroll bar (.thead's padding in the style sheet). */
const SCROLLBAR_ROOM = 8;

/** Rows [first, last) to render for a viewport. */
export function visibleRange(scrollTop: number, viewport: number, count: number): [number, number] {
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(count, Math.ceil((scrollTop + Math.max(viewport, ROW_HEIGHT)) / ROW_HEIGHT) + OVERSCAN);
  return [first, Math.max(first, last)];
}

function EmptyState() {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.controls.value;
  const importing = app.busy && app.jobKind === "import";
  return (
    <div class="empty" data-testid="empty-state">
      <div class="drop-card">
        <div class="drop-icon" aria-hidden="true"><Icon name="folder" size={28} /></div>
        <p class="drop-title">{importing ? w.importing : w.emptyTitle}</p>
        <p class="drop-hint">{w.emptyFormats}</p>
        {!importing && (
          <>
            <p class="drop-or">{w.emptyOr}</p>
            <button type="button" class="btn primary" data-testid="empty-add"
              disabled={!batchActions(app, [], false).addFiles} onClick={() => void api.browseForFiles()}>
              <Icon name="plus" /><span>{w.addFiles}</span>
            </button>
          </>
        )}
      </div>
    </div>
  );
}

function SortHeader(props: { sortKey: SortKey; label: string; class?: string }) {
  const { store } = usePage();
  const w = useWords();
  const sort = store.sort.value;
  const on = sort.key === props.sortKey;
  // Ascending, then descending, then the batch order again.
  const next = () => {
    store.sort.value = !on ? { key: props.sortKey, descending: false }
      : !sort.descending ? { key: props.sortKey, descending: true } : { key: "none", descending: false };
  };
  return (
    <div class={`cell ${props.class ?? ""}`} role="columnheader"
      aria-sort={on ? (sort.descending ? "descending" : "ascending") : "none"}>
      <button type="button" class={`sort ${on ? "on" : ""}`} title={w.sortBy(props.label)} data-testid={`sort-${props.sortKey}`}
        onClick={next}>
        {props.label}
        <span class="sort-mark" aria-hidden="true">{on ? (sort.descending ? "▼" : "▲") : ""}</span>
      </button>
    </div>
  );
}

function AttentionToggle() {
  const { store } = usePage();
  const w = useWords();
  const count = store.attentionCount.value;
  const on = store.attentionOnly.value;
  if (count === 0 && !on) return null;
  return (
    <button type="button" class={`attention ${on ? "on" : ""}`} aria-pressed={on} title={w.attentionHint}
      aria-label={`${w.attention} (${count})`} data-testid="filter-attention"
      onClick={() => { store.attentionOnly.value = !on; }}>
      <Icon name="warn" size={11} /><span class="attention-word">{w.attention}</span><b>{count}</b>
    </button>
  );
}

/** The selected row's whole story, without ellipsis: the full names, the reasons, where it was written. */
function RowDetail() {
  const { store } = usePage();
  const w = useWords();
  const id = store.selectedId.value;
  const entry = id === null ? undefined : store.rows.value[Number(id)]?.entry.value;
  // Always there, at one height, so that selecting a row never moves the rows under the pointer.
  // One Tab stop after the table: a long detail scrolls, and the arrow keys scroll it in every
  // engine (not all of them make a scrolling box focusable on their own).
  return (
    <div class="row-detail" id="row-detail" role="region" aria-label={w.detailHint} data-testid="row-detail" tabIndex={0}>
      {entry ? (
        <>
          <b>{entry.filename || entry.relativePath}</b>
          {entryDetail(w, entry, store.rowEnv.value).map((part, i) => <span key={i}> · {part}</span>)}
        </>
      ) : <span class="muted">{w.detailEmpty}</span>}
    </div>
  );
}

export function BatchTable() {
  const { store, api } = usePage();
  const w = useWords();
  const rows = store.rows.value;
  const order = store.viewOrder.value;
  const selectedId = store.selectedId.value;
  const stale = store.entriesStale.value;
  const scroller = useRef<HTMLDivElement>(null);
  // The first row in view, not the scroll offset: the table re-renders only when a row enters or leaves.
  const [topRow, setTopRow] = useState(0);
  const [viewport, setViewport] = useState(400);
  const orderRef = useRef(order);
  orderRef.current = order;

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    // Overlay scroll bars (WebKitGTK's) take no room and would lie over the last column: the rows
    // then leave the room themselves, so that they line up with the header either way.
    const measure = () => {
      setViewport(el.clientHeight);
      const room = Math.max(0, SCROLLBAR_ROOM - (el.offsetWidth - el.clientWidth));
      el.style.setProperty("--overlay-room", `${room}px`);
    };
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    measure();
    return () => observer.disconnect();
  }, [rows.length > 0]);

  // One re-render per frame however many scroll events arrive.
  const frame = useRef(0);
  const onScroll = () => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      const el = scroller.current;
      if (el) setTopRow(Math.floor(el.scrollTop / ROW_HEIGHT));
    });
  };
  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  const select = useCallback((id: string) => {
    store.selectedId.value = id;
  }, [store]);

  /** Scrolls the row at this place of the shown order into view, selects it and focuses it (or its control). */
  const focusRow = (position: number, control = -1) => {
    const el = scroller.current;
    const index = orderRef.current[position];
    if (!el || index === undefined) return;
    const top = position * ROW_HEIGHT;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (top + ROW_HEIGHT > el.scrollTop + el.clientHeight) el.scrollTop = top + ROW_HEIGHT - el.clientHeight;
    setTopRow(Math.floor(el.scrollTop / ROW_HEIGHT));
    store.selectedId.value = String(index);
    requestAnimationFrame(() => {
      const row = el.querySelector<HTMLElement>(`[data-testid="row-${index}"]`);
      const controls = row ? usableControls(row) : [];
      (control >= 0 && controls.length > 0 ? controls[Math.min(control, controls.length - 1)] : row)?.focus();
    });
  };

  const onRowKeyDown = useCallback((event: KeyboardEvent, id: string) => {
    const row = event.currentTarget as HTMLElement;
    const position = orderRef.current.indexOf(Number(id));
    const count = orderRef.current.length;
    const onRow = event.target === row;
    const controls = usableControls(row);
    const at = onRow ? -1 : controls.indexOf(event.target as HTMLElement);
    const typing = (event.target as HTMLElement).tagName === "INPUT" && (event.target as HTMLInputElement).type === "text";
    const key = event.key;
    if (onRow && key === " ") {
      event.preventDefault();
      togglePlayback(store, api, id);
      return;
    }
    if (!onRow && key === "Escape") {
      event.preventDefault();
      row.focus();
      return;
    }
    if (key === "ArrowRight" || key === "ArrowLeft") {
      // A text field keeps the keys while its caret has room to move.
      if (typing) {
        const input = event.target as HTMLInputElement;
        const atEdge = key === "ArrowRight" ? input.selectionStart === input.value.length : input.selectionEnd === 0;
        if (!atEdge) return;
      }
      const next = key === "ArrowRight" ? at + 1 : at - 1;
      event.preventDefault();
      if (next < 0) row.focus();
      else controls[Math.min(next, controls.length - 1)]?.focus();
      return;
    }
    // Up and Down belong to the controls that step or seek with them.
    if (!onRow && (typing || (event.target as HTMLElement).getAttribute("role") === "slider")) return;
    const move = key === "ArrowDown" ? position + 1 : key === "ArrowUp" ? position - 1
      : key === "Home" && onRow ? 0 : key === "End" && onRow ? count - 1 : null;
    if (move === null || move < 0 || move >= count) return;
    event.preventDefault();
    focusRow(move, at);
  }, [store, api]);

  // The row in view at the bottom may be cut: one row more than the offset's rounding hides.
  const [first, last] = visibleRange(topRow * ROW_HEIGHT, viewport + ROW_HEIGHT, order.length);
  const shown = rows.length === 0 ? [] : order.slice(first, last);
  // The store paces a burst of results by the rows in view.
  useLayoutEffect(() => store.setShownRows(shown));

  if (rows.length === 0) return <EmptyState />;

  const selectedPosition = selectedId === null ? -1 : order.indexOf(Number(selectedId));
  const focusPosition = selectedPosition >= 0 ? selectedPosition : 0;
  const filtered = store.attentionOnly.value;
  return (
    <div class="table-area">
      <div class="table" role="grid" aria-label={w.colFile} aria-rowcount={order.length + 1} data-testid="batch-table">
        <div class="thead" role="row" aria-rowindex={1}>
          <div class="cell head-audition" role="columnheader" aria-label={w.colAudition} title={w.colAudition}>
            <span class="head-long" aria-hidden="true">{w.colAudition}</span>
            <span class="head-short" aria-hidden="true"><Icon name="play" size={10} /></span>
          </div>
          <div class="cell head-file" role="columnheader">
            <span class="head-word">{w.colFile}</span>
            <AttentionToggle />
          </div>
          <div class="cell head-wave" role="columnheader" aria-label={w.colWaveform}>
            <span class="head-long" aria-hidden="true">{w.colWaveform}</span>
          </div>
          <SortHeader sortKey="level" label={w.colLevel} class="num" />
          <div class="cell num head-peak" role="columnheader">{w.colPeak}</div>
          <SortHeader sortKey="gain" label={w.colGain} class="num" />
          <SortHeader sortKey="status" label={w.colStatus} />
          <div class="cell" role="columnheader">{w.colOffset}</div>
          <div class="cell center" role="columnheader" aria-label={w.colExclude} title={w.colExclude}>
            <span class="head-long" aria-hidden="true">{w.colExclude}</span>
            <span class="head-short" aria-hidden="true"><Icon name="check" size={11} /></span>
          </div>
        </div>
        <div class="tbody" ref={scroller} onScroll={onScroll} data-testid="table-scroller">
          {filtered && order.length === 0 && (
            <p class="filter-empty" data-testid="filter-empty">
              {w.attentionNone}{" "}
              <button type="button" class="btn small" onClick={() => { store.attentionOnly.value = false; }}>{w.showAll}</button>
            </p>
          )}
          <div class="spacer-rows" style={{ height: `${order.length * ROW_HEIGHT}px` }} role="rowgroup">
            {shown.map((index, offset) => {
              const row = rows[index];
              const position = first + offset;
              return (
                <EntryRowView
                  key={row.index}
                  row={row}
                  position={position}
                  selected={selectedId === String(row.index)}
                  focusable={position === focusPosition}
                  stale={stale}
                  onSelect={select}
                  onKeyDown={onRowKeyDown}
                />
              );
            })}
          </div>
        </div>
      </div>
      <RowDetail />
    </div>
  );
}

function usableControls(row: HTMLElement): HTMLElement[] {
  return Array.from(row.querySelectorAll<HTMLElement>(ROW_CONTROLS)).filter(
    (el) => !(el as HTMLButtonElement).disabled && el.getAttribute("aria-disabled") !== "true" && el.offsetParent !== null,
  );
}
