// Browser benchmark of the built page (npm run build first; run with npm run bench):
//  1. an "appStateChanged" document of 1000 entries, from the JSON text to the rendered and laid-out
//     table, alternating two documents so that every row changes; goal under 50 ms. The time to the
//     next painted frame is shown too (Chromium here paints in software, without a GPU);
//  2. 100 "entryAnalyzed" events per second for five seconds on a 1000-entry batch while the
//     page animates its frames; goal 60 frames per second;
//  3. scrolling a checked 1000-entry batch from top to bottom and back, a step each frame, at the
//     window's start size and at 1440 x 900; goal 60 frames per second. The same scroll over a plain
//     list of the rows' texts (no waveforms, bars or controls) is printed beside it for comparison,
//     and for both what a frame costs in thread time (see frameBudget.ts), which the machine's load
//     changes far less than the frame rate.
// Figures are printed with the machine's load average; the run fails when a goal is missed.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { LARGE, SMALL, launchBrowser, openPage } from "../tests/browser/harness";
import { buildScenario, scenarioState } from "../tests/fixtures/scenarios";
import { makeEntryObject } from "../tests/fixtures/nativeModel";
import { loadavg } from "node:os";
import { withFrameBudget } from "./frameBudget";
import { statusLabel } from "../tests/browser/expected";

let browser: Browser;
beforeAll(async () => { browser = await launchBrowser(); });
afterAll(async () => { await browser?.close(); });

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

it.each([SMALL, LARGE])("applies a 1000-entry document and re-renders ($width x $height)", async (viewport) => {
  const page = await openPage(browser, buildScenario("empty", { language: "en" }), { viewport });
  const states = [buildScenario("analysed", { language: "en", files: 1000 }), buildScenario("previewed", { language: "en", files: 1000 })];
  const docs = states.map((d) => JSON.stringify(d));
  // The first row's chip in each document, so that a document that was not applied is noticed.
  const chips = states.map((d) => statusLabel(d.entries[0], "en", d.jobKind));
  expect(chips[0]).not.toBe(chips[1]);
  const timings = await page.evaluate(async ([texts, chips]) => {
    const juce = (window as unknown as { __JUCE__: { backend: { emitByBackend: (n: string, t: string) => void } } }).__JUCE__;
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const applied: number[] = [];
    const painted: number[] = [];
    let shownRight = 0;
    for (let i = 0; i < 21; i++) {
      await frame();
      const start = performance.now();
      juce.backend.emitByBackend("appStateChanged", texts[i % 2]);
      // The page renders in microtasks after the event; then the browser lays the table out.
      for (let k = 0; k < 4; k++) await Promise.resolve();
      void document.body.offsetHeight;
      applied.push(performance.now() - start);
      const status = document.querySelector('[data-testid="status-0"]')?.textContent;
      if (status === chips[i % 2]) shownRight++;
      await frame();
      painted.push(performance.now() - start);
    }
    return { applied: applied.slice(1), painted: painted.slice(1), rows: document.querySelectorAll("[data-status]").length, shownRight };
  }, [docs, chips] as const);
  expect(timings.shownRight).toBe(21);
  const result = {
    viewport: `${viewport.width}x${viewport.height}`,
    documentKiB: Math.round(docs[0].length / 1024),
    renderedRows: timings.rows,
    medianApplyMs: +median(timings.applied).toFixed(1),
    worstApplyMs: +Math.max(...timings.applied).toFixed(1),
    medianToPaintedFrameMs: +median(timings.painted).toFixed(1),
  };
  console.log("1000-entry document:", JSON.stringify(result));
  expect(result.medianApplyMs).toBeLessThan(50);
  await page.close();
});

it("keeps animating at 60 fps under 100 entryAnalyzed events per second", async () => {
  const page = await openPage(browser, buildScenario("analyzing", { language: "en", files: 1000 }), { viewport: LARGE });
  const done = scenarioState("analysed", { language: "en", files: 1000 });
  const events = done.entries.slice(0, 500).map((e, i) => JSON.stringify({ index: i, entry: makeEntryObject(e, i, true) }));
  const stats = await page.evaluate(async (texts) => {
    const juce = (window as unknown as { __JUCE__: { backend: { emitByBackend: (n: string, t: string) => void } } }).__JUCE__;
    const frames: number[] = [];
    let running = true;
    const tick = (t: number) => { frames.push(t); if (running) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    const start = performance.now();
    let sent = 0;
    const handlerTimes: number[] = [];
    await new Promise<void>((resolve) => {
      const timer = setInterval(() => {
        // Keep the rate at 100 per second even when a timer fires late.
        const due = Math.min(texts.length, Math.floor((performance.now() - start) / 10) + 1);
        while (sent < due) {
          const t0 = performance.now();
          juce.backend.emitByBackend("entryAnalyzed", texts[sent++]);
          handlerTimes.push(performance.now() - t0);
        }
        if (sent >= texts.length) { clearInterval(timer); resolve(); }
      }, 10);
    });
    await new Promise((r) => setTimeout(r, 100));
    running = false;
    const elapsed = frames[frames.length - 1] - frames[0];
    const gaps = frames.slice(1).map((t, i) => t - frames[i]);
    return {
      seconds: (performance.now() - start) / 1000,
      events: sent,
      fps: ((frames.length - 1) / elapsed) * 1000,
      longFrames: gaps.filter((g) => g > 25).length,
      worstFrameMs: Math.max(...gaps),
      meanHandlerMs: handlerTimes.reduce((a, b) => a + b, 0) / handlerTimes.length,
      analysedRows: document.querySelectorAll('[data-status="analyzed"], [data-status="warning"], [data-status="skipped"]').length,
    };
  }, events);
  const result = {
    events: stats.events,
    eventsPerSecond: +(stats.events / stats.seconds).toFixed(1),
    fps: +stats.fps.toFixed(1),
    framesOver25ms: stats.longFrames,
    worstFrameMs: +stats.worstFrameMs.toFixed(1),
    meanEventHandlerMs: +stats.meanHandlerMs.toFixed(3),
  };
  console.log("entryAnalyzed at 100/s:", JSON.stringify(result));
  expect(stats.analysedRows).toBeGreaterThan(0);
  expect(result.fps).toBeGreaterThanOrEqual(58);
  await page.close();
});

it.each([SMALL, LARGE])("scrolls a 1000-file batch at 60 fps ($width x $height)", async (viewport) => {
  const page = await openPage(browser, buildScenario("previewed", { language: "en", files: 1000 }), { viewport });
  await page.waitForSelector('[data-testid="row-0"]');
  const scroll = (selector: string) => page.evaluate(async (sel) => {
    const el = document.querySelector(sel) as HTMLElement;
    const frames: number[] = [];
    const step = 37; // px per frame: a brisk wheel or a dragged scroll bar
    el.scrollTop = 0;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const end = el.scrollHeight - el.clientHeight;
    let direction = 1;
    let turns = 0;
    await new Promise<void>((resolve) => {
      const tick = (t: number) => {
        frames.push(t);
        const next = el.scrollTop + direction * step;
        el.scrollTop = Math.max(0, Math.min(end, next));
        if (next >= end || next <= 0) { direction = -direction; turns++; }
        // Four seconds or one trip down and back, whichever is first.
        if (turns >= 2 || t - frames[0] > 4000) resolve();
        else requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const gaps = frames.slice(1).map((t, i) => t - frames[i]);
    return {
      fps: ((frames.length - 1) / (frames[frames.length - 1] - frames[0])) * 1000,
      framesOver20ms: gaps.filter((g) => g > 20).length,
      worstFrameMs: Math.max(...gaps),
      frames: frames.length,
    };
  }, selector);
  const page1 = await withFrameBudget(browser, page, () => scroll('[data-testid="table-scroller"]'));
  // The comparison: the same rows' texts as a plain list in a scroller of the same size.
  await page.evaluate(() => {
    const el = document.querySelector('[data-testid="table-scroller"]') as HTMLElement;
    const r = el.getBoundingClientRect();
    const plain = document.createElement("div");
    plain.id = "plain-list";
    Object.assign(plain.style, { position: "fixed", left: `${r.left}px`, top: `${r.top}px`, width: `${r.width}px`, height: `${r.height}px`, overflowY: "auto", background: "white", zIndex: "50" });
    const lines: string[] = [];
    for (let i = 0; i < 1000; i++) lines.push(`<div style="height:48px;border-bottom:1px solid #ccc">File ${i} · -23.0 LUFS · +3.1 dB · On target</div>`);
    plain.innerHTML = lines.join("");
    document.body.appendChild(plain);
  });
  const plain = await withFrameBudget(browser, page, () => scroll("#plain-list"));
  const result = {
    viewport: `${viewport.width}x${viewport.height}`,
    fps: +page1.fps.toFixed(1), framesOver20ms: page1.framesOver20ms, worstFrameMs: +page1.worstFrameMs.toFixed(1),
    plainListFps: +plain.fps.toFixed(1),
    load: loadavg().map((l) => +l.toFixed(1)),
  };
  console.log("scrolling 1000 files:", JSON.stringify(result));
  console.log("  per frame, table:", JSON.stringify(page1.budget));
  console.log("  per frame, plain list:", JSON.stringify(plain.budget));
  expect(result.fps).toBeGreaterThanOrEqual(58);
  await page.close();
});
