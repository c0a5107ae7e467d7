// What each frame costs, from a Chromium performance trace: the thread time (not the wall time,
// which a loaded machine stretches) that the page's main thread spends per frame on script, style
// and layout, paint and its layering, and what the raster workers spend drawing tiles. Load makes
// the frame rate drop long before it changes these figures much.
import type { Browser, Page } from "playwright-core";

export interface FrameBudget {
  /** Main thread, all work, ms per frame. */
  mainMs: number;
  scriptMs: number;
  styleLayoutMs: number;
  paintMs: number;
  layerizeMs: number;
  /** Raster workers: tiles drawn (software) and images decoded, ms per frame. */
  rasterMs: number;
  tilesPerFrame: number;
}

const GROUPS = {
  main: { thread: "CrRendererMain", names: ["ThreadControllerImpl::RunTask"] },
  script: { thread: "CrRendererMain", names: ["FireAnimationFrame", "EventDispatch", "FunctionCall", "TimerFire"] },
  styleLayout: { thread: "CrRendererMain", names: ["UpdateLayoutTree", "Layout"] },
  paint: { thread: "CrRendererMain", names: ["PrePaint", "Paint"] },
  layerize: { thread: "CrRendererMain", names: ["Layerize"] },
  raster: { thread: "worker", names: ["RasterTask", "SoftwareImageDecodeTaskImpl::RunOnWorkerThread"] },
};

const CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "cc", "toplevel"];

interface TraceEvent { name: string; ph: string; pid: number; tid: number; ts: number; dur?: number; tdur?: number; args?: { name?: string } }

export async function withFrameBudget<T extends { frames: number }>(browser: Browser, page: Page, run: () => Promise<T>): Promise<T & { budget: FrameBudget }> {
  await browser.startTracing(page, { categories: CATEGORIES });
  const result = await run();
  const events = (JSON.parse((await browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] }).traceEvents;
  const threads = new Map<string, string>();
  for (const e of events) if (e.name === "thread_name" && e.args?.name) threads.set(`${e.pid}:${e.tid}`, e.args.name);
  const renderer = events.find((e) => threads.get(`${e.pid}:${e.tid}`) === "CrRendererMain" && e.name === "FireAnimationFrame")?.pid;
  // Each event counts in its group unless an enclosing event of the same thread already counted in it.
  const groupOf = (thread: string, name: string): keyof typeof GROUPS | null => {
    for (const [group, { thread: t, names }] of Object.entries(GROUPS)) {
      if ((t === "worker" ? thread.startsWith("ThreadPool") : thread === t) && names.includes(name)) return group as keyof typeof GROUPS;
    }
    return null;
  };
  const totals = new Map<string, number>();
  const stacks = new Map<string, Array<{ end: number; group: string | null }>>();
  let tiles = 0;
  const spans = events.filter((e) => e.ph === "X" && typeof e.dur === "number" && e.pid === renderer)
    .sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
  for (const e of spans) {
    const id = `${e.pid}:${e.tid}`;
    const stack = stacks.get(id) ?? [];
    stacks.set(id, stack);
    while (stack.length > 0 && stack[stack.length - 1].end <= e.ts) stack.pop();
    const group = groupOf(threads.get(id) ?? "", e.name);
    if (group && !stack.some((s) => s.group === group)) totals.set(group, (totals.get(group) ?? 0) + (e.tdur ?? e.dur ?? 0) / 1000);
    if (group === "raster" && e.name === "RasterTask") tiles++;
    stack.push({ end: e.ts + (e.dur ?? 0), group });
  }
  const perFrame = (group: keyof typeof GROUPS) => +((totals.get(group) ?? 0) / result.frames).toFixed(2);
  return {
    ...result,
    budget: {
      mainMs: perFrame("main"),
      scriptMs: perFrame("script"),
      styleLayoutMs: perFrame("styleLayout"),
      paintMs: perFrame("paint"),
      layerizeMs: perFrame("layerize"),
      rasterMs: perFrame("raster"),
      tilesPerFrame: +(tiles / result.frames).toFixed(1),
    },
  };
}
