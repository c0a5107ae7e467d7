// The batch table. Only the rows in view (and a few either side) are in the document, so a batch
// of thousands scrolls as smoothly as one of ten.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { usePage, useWords } from "./context";
import { EntryRowView, ROW_HEIGHT } from "./EntryRowView";
import { Icon } from "./Icon";
import { batchActions } from "../state/actions";
import { togglePlayback } from "../state/audition";

const OVERSCAN = 6;

/** Rows [first, last) to render for a viewport. */
export function visibleRange(scrollTop: number, viewport: number, count: number): [number, number] {
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(count, Math.ceil((scrollTop + Math.max(viewport, ROW_HEIGHT)) / ROW_HEIGHT) + OVERSCAN);
  return [first, Math.max(first, last)];
}

function EmptyState() {
  const { store, api } = usePage();
  const w = useWords();
  const app = store.app.value;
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

export function BatchTable() {
  const { store, api } = usePage();
  const w = useWords();
  const rows = store.rows.value;
  const selectedId = store.selectedId.value;
  const stale = store.entriesStale.value;
  const scroller = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(400);

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const observer = new ResizeObserver(() => setViewport(el.clientHeight));
    observer.observe(el);
    setViewport(el.clientHeight);
    return () => observer.disconnect();
  }, [rows.length > 0]);

  const onScroll = () => {
    const el = scroller.current;
    if (el) setScrollTop(el.scrollTop);
  };

  const select = useCallback((id: string) => {
    store.selectedId.value = id;
  }, [store]);

  const focusRow = (index: number) => {
    const el = scroller.current;
    if (!el) return;
    const top = index * ROW_HEIGHT;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (top + ROW_HEIGHT > el.scrollTop + el.clientHeight) el.scrollTop = top + ROW_HEIGHT - el.clientHeight;
    setScrollTop(el.scrollTop);
    store.selectedId.value = String(index);
    requestAnimationFrame(() => el.querySelector<HTMLElement>(`[data-testid="row-${index}"]`)?.focus());
  };

  const onRowKeyDown = useCallback((event: KeyboardEvent, id: string) => {
    // Keys typed into the row's own controls belong to them.
    if (event.target !== event.currentTarget) return;
    const index = Number(id);
    if (event.key === " ") {
      event.preventDefault();
      togglePlayback(store, api, id);
    } else if (event.key === "ArrowDown" && index + 1 < store.rows.value.length) {
      event.preventDefault();
      focusRow(index + 1);
    } else if (event.key === "ArrowUp" && index > 0) {
      event.preventDefault();
      focusRow(index - 1);
    } else if (event.key === "Home") {
      event.preventDefault();
      focusRow(0);
    } else if (event.key === "End") {
      event.preventDefault();
      focusRow(store.rows.value.length - 1);
    }
  }, [store]);

  if (rows.length === 0) return <EmptyState />;

  const [first, last] = visibleRange(scrollTop, viewport, rows.length);
  const focusIndex = selectedId !== null && Number(selectedId) < rows.length ? Number(selectedId) : 0;
  const lufsUnit = store.app.value.settings.targetMode === "lufs";
  return (
    <div class="table" role="grid" aria-label={w.colFile} aria-rowcount={rows.length + 1} data-testid="batch-table">
      <div class="thead" role="row" aria-rowindex={1}>
        <div class="cell" role="columnheader">{w.colAudition}</div>
        <div class="cell" role="columnheader">{w.colFile}</div>
        <div class="cell" role="columnheader">{w.colWaveform}</div>
        <div class="cell num" role="columnheader" title={lufsUnit ? "LUFS" : "dBFS RMS"}>{w.colLevel}</div>
        <div class="cell num" role="columnheader">{w.colPeak}</div>
        <div class="cell num" role="columnheader">{w.colGain}</div>
        <div class="cell" role="columnheader">{w.colStatus}</div>
        <div class="cell" role="columnheader">{w.colOffset}</div>
        <div class="cell center" role="columnheader">{w.colExclude}</div>
      </div>
      <div class="tbody" ref={scroller} onScroll={onScroll} data-testid="table-scroller">
        <div class="spacer-rows" style={{ height: `${rows.length * ROW_HEIGHT}px` }} role="rowgroup">
          {rows.slice(first, last).map((row) => (
            <EntryRowView
              key={row.index}
              row={row}
              selected={selectedId === String(row.index)}
              focusable={row.index === focusIndex}
              stale={stale}
              onSelect={select}
              onKeyDown={onRowKeyDown}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
