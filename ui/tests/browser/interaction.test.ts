// Using the page sends the right native calls with the right arguments, and events from the
// native side show up at once.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import {
  LARGE, MINIMUM, SMALL, clearCalls, launchBrowser, layoutProblems, nativeCalls, openPage, pageErrors, screenshot, sendEvent, settle,
} from "./harness";
import { loadDocument, repeatedBatch, scenarioDocument, type ScenarioName } from "../fixtures/nativeDocuments";
import type { StateDocument } from "../../src/native/protocol";
import { courseTexts, courseWords, hasLevel, measuredText, signed, statusLabel } from "./expected";

let browser: Browser;
let page: Page | null = null;
beforeAll(async () => { browser = await launchBrowser(); });
afterAll(async () => { await browser?.close(); });
afterEach(async () => {
  if (page) expect(pageErrors(page)).toEqual([]);
  await page?.close();
  page = null;
});

interface OpenOptions { language?: "en" | "zh"; theme?: "light" | "dark"; viewport?: typeof SMALL; files?: number }

/** The page showing the scenario's native document; with files, a larger batch of its entries. */
async function openWith(name: ScenarioName, options: OpenOptions = {}): Promise<{ p: Page; doc: StateDocument }> {
  const loaded = loadDocument(name, { language: options.language ?? "en", theme: options.theme });
  const doc = options.files ? repeatedBatch(loaded.doc, options.files) : loaded.doc;
  page = await openPage(browser, doc, { viewport: options.viewport, documentText: options.files ? undefined : loaded.text });
  await clearCalls(page);
  return { p: page, doc };
}

async function open(name: ScenarioName, options: OpenOptions = {}) {
  return (await openWith(name, options)).p;
}

async function setDocument(p: Page, doc: StateDocument): Promise<void> {
  await p.evaluate((d) => (window as unknown as { __fakeNative: { setDocument: (d: unknown) => void } }).__fakeNative.setDocument(d), doc);
}

const calls = async (p: Page) => (await nativeCalls(p)).map((c) => [c.name, ...c.params]);

describe("start-up", () => {
  it("asks for the state with bridgeReady and defines only the chrome metrics and update prompt hooks as globals", async () => {
    const blank = await browser.newPage();
    const baseline = new Set(await blank.evaluate(() => Object.getOwnPropertyNames(window)));
    await blank.close();
    const p = await openPage(browser, scenarioDocument("analysed", { language: "en" }));
    page = p;
    const emitted = await p.evaluate(() => (window as unknown as { __fakeNative: { emitted: Array<{ name: string }> } }).__fakeNative.emitted.map((e) => e.name));
    expect(emitted.filter((n) => n !== "__juce__invoke")).toEqual(["bridgeReady"]);
    const added = (await p.evaluate(() => Object.getOwnPropertyNames(window))).filter((n) => !baseline.has(n));
    expect(added.sort()).toEqual(["__JUCE__", "__fakeNative", "__sonaltoApplyNativeChromeMetrics", "presentUpdatePrompt"]);
    await p.evaluate(() => (window as unknown as { __sonaltoApplyNativeChromeMetrics: (m: object) => void })
      .__sonaltoApplyNativeChromeMetrics({ titleBarInset: 0, windowChromeHeight: 39, workAreaWidth: 1280, workAreaHeight: 760 }));
    await p.getByTestId("open-menu").click();
    await p.getByTestId("window-large").click();
    expect(await nativeCalls(p, "requestWindowSize")).toEqual([{ name: "requestWindowSize", params: [1061, 673, true] }]);
  });
});

describe("glyph warm-up", () => {
  // Laid out in the page's language before the first analysed entry, and never seen, found or read.
  it.each([["en", "Analyzed"], ["zh", "已分析"]] as const)("%s: lays out the analysed rows' texts unseen", async (language, word) => {
    const p = await open("analyzing", { language });
    await settle(p);
    const warm = await p.evaluate(() => {
      const el = document.querySelector<HTMLElement>('[data-testid="glyph-warmup"]');
      if (!el) return null;
      const r = el.getBoundingClientRect();
      const chip = el.querySelector<HTMLElement>(".chip-text");
      return {
        text: el.textContent ?? "", hidden: el.getAttribute("aria-hidden"), visibility: getComputedStyle(el).visibility,
        height: r.height, chipCut: chip ? chip.scrollWidth > chip.clientWidth + 1 || chip.clientWidth === 0 : true,
      };
    });
    expect(warm).not.toBeNull();
    expect(warm!.text).toContain(word);
    expect(warm!.text).toContain("dBTP");
    expect(warm!.text).toContain("→");
    expect(warm!.hidden).toBe("true");
    expect(warm!.visibility).toBe("hidden");
    expect(warm!.height).toBe(0);
    expect(warm!.chipCut).toBe(false);
    expect(await layoutProblems(p)).toEqual([]);
  });
});

describe("row warm-up", () => {
  // Analysed rows rendered after the first document is shown, in a hidden box taken away within
  // the same task: the page's observers see it come and go at once, and nothing of it stays.
  it("renders analysed rows once, unseen, after the first document, and leaves nothing behind", async () => {
    const { doc, text } = loadDocument("analyzing", { language: "en" });
    page = await openPage(browser, doc, {
      documentText: text,
      beforePage: () => {
        const seen: Array<{ stillThere: boolean; hidden: string | null; statuses: string[]; texts: string; tableRows: number }> = [];
        (window as unknown as { __warmups: typeof seen }).__warmups = seen;
        new MutationObserver((records) => {
          for (const record of records) {
            for (const node of record.addedNodes) {
              if (!(node instanceof HTMLElement) || !node.classList.contains("row-warmup")) continue;
              const rows = records.flatMap((r) => (r.target === node ? [...r.addedNodes] : []))
                .filter((n): n is HTMLElement => n instanceof HTMLElement && n.getAttribute("role") === "row");
              seen.push({
                stillThere: node.isConnected, hidden: node.getAttribute("aria-hidden"),
                statuses: [...new Set(rows.map((r) => r.dataset.status ?? ""))].sort(),
                texts: rows.map((r) => r.textContent ?? "").join(" "),
                tableRows: document.querySelectorAll('[data-testid="batch-table"] [role="row"][data-status]').length,
              });
            }
          }
        }).observe(document, { childList: true, subtree: true });
      },
    });
    await settle(page);
    await settle(page);
    const seen = await page.evaluate(() => (window as unknown as { __warmups: unknown[] }).__warmups);
    expect(seen).toEqual([expect.objectContaining({ stillThere: false, hidden: "true", statuses: ["analyzed", "done", "warning"] })]);
    const [warm] = seen as Array<{ texts: string; tableRows: number }>;
    expect(warm.texts).toContain("LUFS");
    expect(warm.texts).toContain("→");
    expect(warm.tableRows).toBeGreaterThan(0);
    expect(await page.locator(".row-warmup, [data-testid^='row-warmup']").count()).toBe(0);
  });
});

describe("batch actions", () => {
  it.each([
    ["empty", "empty-add", "browseForFiles"],
    ["empty", "action-add", "browseForFiles"],
    ["analyzing", "action-cancel", "cancelJob"],
    ["analysed", "action-preview", "previewProcess"],
    ["previewed", "action-export", "exportAll"],
    ["exporting", "action-cancel", "cancelJob"],
    ["exported", "reveal-folder", "revealOutputFolder"],
  ] as const)("%s: %s calls %s", async (scenario, testId, fn) => {
    const p = await open(scenario);
    await p.getByTestId(testId).click();
    await settle(p);
    expect(await calls(p)).toEqual([[fn]]);
  });

  it("asks before clearing the batch, and clears nothing when the question is cancelled", async () => {
    const { p, doc } = await openWith("analysed");
    await p.getByTestId("action-clear").click();
    expect(await p.getByTestId("clear-dialog").innerText()).toContain(`${doc.entries.length} files`);
    await screenshot(p, "clear-confirm-en-light");
    await p.getByTestId("clear-cancel").click();
    await p.getByTestId("action-clear").click();
    await p.keyboard.press("Escape");
    expect(await calls(p)).toEqual([]);
    await p.getByTestId("action-clear").click();
    await p.getByTestId("clear-confirm").click();
    expect(await calls(p)).toEqual([["clearBatch"]]);
  });

  it("offers analysis after a light document and fetches the entries it left out", async () => {
    const p = await open("previewed");
    // A target change: every measured entry goes back to pending, and the next document leaves them out.
    const remeasured = scenarioDocument("analysed", { language: "en" });
    for (const e of remeasured.entries) if (!e.isSilentTrack) { e.status = "pending"; e.statusMessage = ""; }
    await setDocument(p, remeasured);
    await sendEvent(p, "appStateChanged", scenarioDocument("analysed", { language: "en", omitted: true }));
    expect(await p.getByTestId("action-analyze").isEnabled()).toBe(true);
    await p.waitForFunction(() => (window as unknown as { __fakeNative: { calls: Array<{ name: string }> } }).__fakeNative.calls.some((c) => c.name === "getAppState"));
    await settle(p);
    expect(await p.getByTestId("status-0").innerText()).toBe("Pending");
    await p.getByTestId("action-analyze").click();
    expect((await calls(p)).filter(([n]) => n !== "getAppState")).toEqual([["analyzeAll"]]);
  });
});

describe("rows", () => {
  it("sends offsets, exclusion, audition and seeks for the row used", async () => {
    const { p, doc } = await openWith("analysed");
    const plain = doc.entries.filter((e) => !e.isSilentTrack && !e.excluded && e.userOffsetDb === 0).map((e) => e.id);
    const shifted = doc.entries.find((e) => !e.isSilentTrack && e.userOffsetDb !== 0)!;
    expect(plain.length).toBeGreaterThanOrEqual(3);
    expect(shifted).toBeDefined();
    const offset = p.getByTestId(`offset-${plain[1]}`);
    await offset.fill("1.5");
    await offset.press("Enter");
    await p.getByTestId(`offset-reset-${shifted.id}`).click();
    await p.getByTestId(`use-${plain[0]}`).click();
    await p.getByTestId(`play-before-${plain[2]}`).click();
    const wave = p.getByTestId(`row-${plain[0]}`).locator(".wave");
    const box = (await wave.boundingBox())!;
    await p.mouse.click(box.x + box.width * 0.5, box.y + box.height / 2);
    await settle(p);
    const sent = await calls(p);
    expect(sent.slice(0, 4)).toEqual([
      ["setEntryOffset", plain[1], 1.5],
      ["setEntryOffset", shifted.id, 0],
      ["setEntryExcluded", plain[0], true],
      ["playPreview", plain[2], "before"],
    ]);
    expect(sent[4][0]).toBe("seekPreview");
    expect(sent[4][1]).toBe(plain[0]);
    expect(sent[4][2] as number).toBeCloseTo(0.5, 1);
  });

  it("steps the offset with the arrow keys in 0.1 dB and clamps it to ±24 dB", async () => {
    const p = await open("analysed");
    const offset = p.getByTestId("offset-0");
    await offset.focus();
    await offset.press("ArrowUp");
    await offset.press("ArrowUp");
    await offset.press("Enter");
    await offset.fill("40");
    await offset.press("Enter");
    expect(await calls(p)).toEqual([["setEntryOffset", "0", 0.2], ["setEntryOffset", "0", 24]]);
  });

  it("follows previewTransport: pause on the playing lane, switch lanes while playing, Space pauses", async () => {
    const { p, doc } = await openWith("previewed");
    const entry = doc.entries.filter((e) => e.status === "done")[1];
    const id = entry.id;
    await sendEvent(p, "previewTransport", { id, lane: "after", playing: true, position: 0.4 });
    expect(await p.getByTestId(`play-after-${id}`).getAttribute("aria-pressed")).toBe("true");
    const head = await p.getByTestId(`row-${id}`).locator(".playhead").evaluate((el) => (el as HTMLElement).style.left);
    expect(head).toBe("40%");
    await p.getByTestId(`play-before-${id}`).click();
    await sendEvent(p, "previewTransport", { id, lane: "before", playing: true, position: 0.45 });
    await p.getByTestId(`play-before-${id}`).click();
    await p.getByTestId(`row-${id}`).focus();
    await p.keyboard.press("Space");
    expect(await p.getByTestId("now-playing").innerText()).toContain(entry.filename);
    await screenshot(p, "playing-en-light");
    await p.getByTestId("stop-preview").click();
    await settle(p);
    expect(await calls(p)).toEqual([["setPreviewLane", id, "before"], ["pausePreview"], ["pausePreview"], ["stopPreview", true]]);
  });

  it("updates one row from entryAnalyzed without touching the others", async () => {
    const { p, doc } = await openWith("analyzing");
    const index = doc.entries.findIndex((e) => e.status === "pending");
    expect(index).toBeGreaterThan(0);
    const before = await p.getByTestId("row-0").innerText();
    // The event carries the entry as the analysis left it, waveform included.
    const entry = scenarioDocument("analysed", { language: "en" }).entries[index];
    expect(entry.waveformPeaks64).toBeTruthy();
    await sendEvent(p, "entryAnalyzed", { index, entry });
    // Entries are applied at the next animation frame.
    await expect.poll(() => p.getByTestId(`status-${entry.id}`).innerText()).toBe(statusLabel(entry, "en"));
    expect(await p.getByTestId(`level-${entry.id}`).innerText()).toBe(`${measuredText(entry)} LUFS`);
    expect(await p.getByTestId(`gain-${entry.id}`).innerText()).toBe(`${signed(entry.appliedGainDb)} dB`);
    expect(await p.getByTestId("row-0").innerText()).toBe(before);
  });

  it("shows the row the export works on as processing", async () => {
    // The controller marks each file as it starts on it; the document then says so.
    const { p, doc } = await openWith("exporting");
    const next = doc.entries.find((e) => e.status !== "skipped" && !e.exported)!;
    expect(next).toBeDefined();
    next.status = "processing";
    next.statusMessage = "";
    await sendEvent(p, "appStateChanged", doc);
    expect(await p.getByTestId(`status-${next.id}`).innerText()).toBe("Exporting…");
    expect(await p.getByTestId(`row-${next.id}`).getAttribute("data-status")).toBe("processing");
    expect(await p.getByTestId(`offset-${next.id}`).isDisabled()).toBe(true);
  });

  it("renders only the rows in view of a large batch, and the last one after scrolling", async () => {
    const p = await open("analysed", { files: 600 });
    expect(await p.locator('[role="row"][data-status]').count()).toBeLessThan(30);
    await p.getByTestId("table-scroller").evaluate((el) => { el.scrollTop = el.scrollHeight; });
    await settle(p);
    expect(await p.getByTestId("row-599").isVisible()).toBe(true);
    await p.getByTestId("row-599").focus();
    await p.keyboard.press("Home");
    await settle(p);
    expect(await p.getByTestId("row-0").isVisible()).toBe(true);
  });
});

describe("keyboard grid, sorting and filtering", () => {
  const focused = (p: Page) => p.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return el?.getAttribute("data-testid") ?? el?.outerHTML.slice(0, 120);
  });

  it("is one Tab stop; arrow keys walk rows and a row's controls, Esc returns to the row", async () => {
    const { p, doc } = await openWith("analysed");
    await p.getByTestId("action-add").focus();
    const stops: string[] = [];
    for (let i = 0; i < 40; i++) {
      await p.keyboard.press("Tab");
      const id = await focused(p);
      if (!id || id === "action-add" || stops.includes(id)) break;
      stops.push(id);
    }
    // One row of the table among the stops, and none of the rows' controls; the detail line next.
    expect(stops.filter((id) => /^row-\d+$/.test(id))).toEqual(["row-0"]);
    expect(stops[stops.indexOf("row-0") + 1]).toBe("row-detail");
    expect(stops.filter((id) => /^(play|offset|use)-/.test(id))).toEqual([]);
    await p.getByTestId("row-0").focus();
    await p.keyboard.press("ArrowDown");
    // The next row takes the focus on the next frame, once it is scrolled into view.
    await expect.poll(() => focused(p)).toBe("row-1");
    await p.keyboard.press("ArrowRight");
    expect(await focused(p)).toBe("play-before-1");
    const plain = doc.entries[1];
    expect(plain.isSilentTrack).toBe(false);
    // Along the row to its offset: the waveform, then the field.
    for (let i = 0; i < 6 && (await focused(p)) !== "offset-1"; i++) await p.keyboard.press("ArrowRight");
    expect(await focused(p)).toBe("offset-1");
    await p.keyboard.press("ArrowUp"); // steps the offset, does not leave the row
    expect(await focused(p)).toBe("offset-1");
    await p.keyboard.press("Enter");
    for (let i = 0; i < 4 && (await focused(p)) !== "use-1"; i++) {
      await p.keyboard.press("End");
      await p.keyboard.press("ArrowRight");
    }
    expect(await focused(p)).toBe("use-1");
    await p.keyboard.press("Space");
    await p.keyboard.press("Escape");
    expect(await focused(p)).toBe("row-1");
    await p.keyboard.press("End");
    await expect.poll(() => focused(p)).toBe(`row-${doc.entries.length - 1}`);
    expect(await calls(p)).toEqual([["setEntryOffset", "1", 0.1], ["setEntryExcluded", "1", true]]);
    // The selected row's full text is on the page.
    expect(await p.getByTestId("row-detail").innerText()).toContain(doc.entries[doc.entries.length - 1].relativePath);
  });

  it.each(["en", "zh"] as const)("%s: the detail line of the row reached with the arrow keys has its loudness range and maxima", async (language) => {
    const { p, doc } = await openWith("analysed", { language });
    const long = doc.entries.findIndex((e) => hasLevel(e.maxShortTermLufs));
    const short = doc.entries.findIndex((e) => hasLevel(e.maxMomentaryLufs) && !hasLevel(e.maxShortTermLufs));
    const none = doc.entries.findIndex((e) => !hasLevel(e.maxMomentaryLufs)); // silent, or under 400 ms
    expect([long, short, none].every((i) => i >= 0)).toBe(true);
    expect(doc.entries[long].loudnessRangeLu).toBeGreaterThan(0);
    await p.getByTestId("row-0").focus();
    const detailOf = async (index: number) => {
      for (let i = 0; i < doc.entries.length && (await focused(p)) !== `row-${index}`; i++) {
        const at = Number(String(await focused(p)).slice(4));
        await p.keyboard.press(at < index ? "ArrowDown" : "ArrowUp");
        await expect.poll(() => focused(p)).not.toBe(`row-${at}`);
      }
      expect(await focused(p)).toBe(`row-${index}`);
      // The row names the detail line as its description, so a screen reader reads it too.
      expect(await p.getByTestId(`row-${index}`).getAttribute("aria-describedby")).toBe("row-detail");
      return p.getByTestId("row-detail").innerText();
    };
    for (const index of [long, short]) {
      const detail = await detailOf(index);
      const expected = courseTexts(doc.entries[index], language);
      expect(detail).toContain(expected.range);
      expect(detail).toContain(expected.momentary);
      expect(detail).toContain(expected.shortTerm);
      if (index === long) await screenshot(p, `detail-loudness-course-${language}-light`);
    }
    expect(courseTexts(doc.entries[short], language).shortTerm.endsWith("—")).toBe(true);
    // Tab from the row reaches the detail line itself, which the arrow keys scroll when it is long.
    await p.keyboard.press("Tab");
    expect(await focused(p)).toBe("row-detail");
    await p.getByTestId(`row-${short}`).focus();
    const detail = await detailOf(none);
    for (const word of courseWords(language)) expect(detail).not.toContain(word);
  });

  it("sorts by level, gain and status and filters to the rows that need attention", async () => {
    const { p, doc } = await openWith("previewed");
    const shownOrder = () => p.locator('[role="row"][data-status]').evaluateAll((rows) =>
      rows.map((r) => ({ id: r.getAttribute("data-testid")!.slice(4), y: (r as HTMLElement).style.transform }))
        .sort((a, b) => parseFloat(a.y.replace(/[^\d.]/g, "")) - parseFloat(b.y.replace(/[^\d.]/g, "")))
        .map((r) => r.id));
    const measured = doc.entries.filter((e) => e.measuredLevelDb > -99);
    await p.getByTestId("sort-level").click();
    const ascending = [...measured].sort((a, b) => a.measuredLevelDb - b.measuredLevelDb).map((e) => e.id);
    expect((await shownOrder()).slice(0, ascending.length)).toEqual(ascending);
    expect(await p.getByTestId("sort-level").locator("..").getAttribute("aria-sort")).toBe("ascending");
    await p.getByTestId("sort-level").click();
    expect((await shownOrder()).slice(0, ascending.length)).toEqual([...ascending].reverse());
    await p.getByTestId("sort-gain").click();
    const byGain = [...measured].sort((a, b) => a.appliedGainDb - b.appliedGainDb || Number(a.id) - Number(b.id)).map((e) => e.id);
    expect((await shownOrder()).slice(0, byGain.length)).toEqual(byGain);
    await p.getByTestId("sort-status").click();
    // Worst first: the files off target lead.
    const leading = (await shownOrder())[0];
    const first = doc.entries.find((e) => e.id === leading)!.processed!;
    expect(first.clipped || first.overCeiling || !first.withinTolerance).toBe(true);

    const attention = doc.entries.filter((e) => !e.isSilentTrack && !e.excluded &&
      (e.status === "warning" || e.status === "failed" || (e.processed && (!e.processed.withinTolerance || e.processed.overCeiling || e.processed.clipped))));
    expect(attention.length).toBeGreaterThan(0);
    const toggle = p.getByTestId("filter-attention");
    expect(await toggle.getAttribute("aria-label")).toBe(`Needs attention (${attention.length})`);
    await toggle.click();
    expect((await shownOrder()).sort()).toEqual(attention.map((e) => e.id).sort());
    expect(await p.getByTestId("batch-table").getAttribute("aria-rowcount")).toBe(String(attention.length + 1));
    await screenshot(p, "attention-sorted-en-light");
    await toggle.click();
    expect(await p.getByTestId("batch-table").getAttribute("aria-rowcount")).toBe(String(doc.entries.length + 1));
  });
});

describe("number fields", () => {
  it.each([["en", "Not a number", "Out of range: set to -60.0 LUFS"], ["zh", "不是数字", "超出范围：已设为 -60.0 LUFS"]] as const)(
    "say when typed text is not a number or out of range (%s)", async (language, notNumber, clamped) => {
      const p = await open("analysed", { language });
      const value = p.getByTestId("target-value");
      await value.fill("abc");
      await value.press("Enter");
      expect(await p.getByTestId("target-value-note").innerText()).toContain(notNumber);
      expect(await value.getAttribute("aria-invalid")).toBe("true");
      expect(await value.inputValue()).toBe("abc");
      await screenshot(p, `field-not-a-number-${language}`);
      await value.fill("-70");
      await value.press("Enter");
      expect(await p.getByTestId("target-value-note").innerText()).toBe(clamped);
      expect(await value.getAttribute("aria-invalid")).toBe("false");
      expect(await calls(p)).toEqual([["setTargetLevelDb", -60]]);
    });
});

describe("the smallest window", () => {
  it("reaches the settings, the menu, the gain mode and each row's offset and use at 480 x 304", async () => {
    const { p, doc } = await openWith("analysed", { viewport: MINIMUM });
    const inView = async (testId: string) => {
      const box = await p.getByTestId(testId).first().boundingBox();
      return box !== null && box.x >= 0 && box.y >= 0 && box.x + box.width <= 480 + 0.5 && box.y + box.height <= 304 + 0.5;
    };
    for (const id of ["open-export-settings", "open-advanced-settings", "open-menu", "open-targets", "target-value", "gain-mode"]) {
      expect(await inView(id), id).toBe(true);
    }
    // The menu is taller than the window: it ends inside it and scrolls to its last item.
    await p.getByTestId("open-menu").click();
    const menu = await p.getByTestId("menu").boundingBox();
    expect(menu && menu.y + menu.height).toBeLessThanOrEqual(304);
    await p.getByTestId("open-feedback").scrollIntoViewIfNeeded();
    expect(await inView("open-feedback")).toBe(true);
    await p.keyboard.press("Escape");
    await p.getByTestId("gain-mode").getByRole("radio", { name: "Per folder" }).click();
    const last = doc.entries[doc.entries.length - 1];
    await p.getByTestId("table-scroller").evaluate((el) => { el.scrollTop = el.scrollHeight; });
    await settle(p);
    expect(await inView(`offset-${last.id}`)).toBe(true);
    expect(await inView(`use-${last.id}`)).toBe(true);
    await p.getByTestId(`use-${last.id}`).click();
    await p.getByTestId("open-advanced-settings").click();
    await screenshot(p, "dialog-advanced-en-light");
    expect(await layoutProblems(p)).toEqual([]);
    await p.getByTestId("max-gain-up").fill("12");
    await p.getByTestId("max-gain-up").press("Enter");
    expect(await calls(p)).toEqual([["setGainMode", "group"], ["setEntryExcluded", last.id, !last.excluded], ["setMaxGainUpDb", 12]]);
  });
});

describe("target and settings", () => {
  it("sends target commands from the strip", async () => {
    const { p, doc } = await openWith("analysed");
    const detent = doc.settings.detentSlotsLufs[0];
    expect(detent).not.toBe(doc.settings.targetLufs);
    await p.getByTestId("detent-0").click();
    await p.getByTestId("target-mode").getByRole("radio", { name: "RMS" }).click();
    await p.getByTestId("gain-mode").getByRole("radio", { name: "Per folder" }).click();
    const value = p.getByTestId("target-value");
    await value.fill("-16.3");
    await value.press("Enter");
    expect(await calls(p)).toEqual([
      ["setTargetLevelDb", detent], ["setLoudnessMode", "rms"], ["setGainMode", "group"], ["setTargetLevelDb", -16.5],
    ]);
  });

  it("sends target, export and advanced settings from their dialogs; Esc closes them", async () => {
    const { p, doc } = await openWith("analysed");
    const s = doc.settings;
    // What the clicks below change from.
    expect(s).toMatchObject({
      targetMode: "lufs", exportFormat: "wav", namingMode: "keep", enforcePeakCeiling: true, useTruePeakForWarning: true, limitPeaks: false,
    });
    expect(s.exportBitDepth).not.toBe("24");
    expect(s.exportVerify).not.toBe("off");
    const custom = s.customTargetsLufs[0];
    await p.getByTestId("open-targets").click();
    await screenshot(p, "dialog-targets-en-light");
    await p.getByTestId("preset--16").click();
    await p.getByTestId(`remove-custom-${custom}`).click();
    const slot = p.getByTestId("slot-0");
    await slot.fill("-20");
    await slot.press("Enter");
    await p.keyboard.press("Escape");
    expect(await p.getByTestId("targets-dialog").count()).toBe(0);

    await p.getByTestId("open-export-settings").click();
    await screenshot(p, "dialog-export-en-light");
    await p.getByTestId("export-format").getByRole("radio", { name: "FLAC" }).click();
    await p.getByTestId("export-depth").getByRole("radio", { name: "24" }).click();
    await p.getByTestId("export-naming").getByRole("radio", { name: "Add a suffix" }).click();
    await p.getByTestId("export-verify").getByRole("radio", { name: "Off" }).click();
    await p.getByTestId("keep-tags").click({ force: true });
    await p.getByTestId("browse-output").click();
    await p.getByTestId("dialog-close").click();

    await p.getByTestId("open-advanced-settings").click();
    await screenshot(p, "dialog-advanced-en-light");
    const up = p.getByTestId("max-gain-up");
    await up.fill("12");
    await up.press("Enter");
    await p.getByTestId("limit-peaks").click({ force: true });
    await p.getByTestId("enforce-ceiling").click({ force: true });
    await p.getByTestId("true-peak").click({ force: true });
    await p.getByTestId("reset-advanced").click();
    await p.keyboard.press("Escape");
    expect(await calls(p)).toEqual([
      ["setTargetLevelDb", -16], ["removeCustomTargetDb", custom], ["setDetentSlotDb", 0, -20],
      ["setExportFormat", "flac", s.exportBitDepth], ["setExportFormat", "wav", "24"], ["setNamingMode", "suffix"],
      ["setExportVerify", "off"], ["setKeepTags", !s.keepTags], ["browseOutputDirectory"],
      ["setMaxGainUpDb", 12], ["setLimitPeaks", true], ["setPeakCeiling", false, s.peakCeilingDb], ["setUseTruePeakForWarning", false], ["resetAdvancedSettings"],
    ]);
  });

  it("shows the settings beside the table in a wide window", async () => {
    const p = await open("analysed", { viewport: LARGE, language: "zh", theme: "dark" });
    expect(await p.getByTestId("sidebar").isVisible()).toBe(true);
    expect(await p.getByTestId("open-export-settings").count()).toBe(0);
    await p.getByTestId("sidebar").getByTestId("preset--18").click();
    expect(await calls(p)).toEqual([["setTargetLevelDb", -18]]);
  });
});

describe("menu, theme and language", () => {
  it("switches theme and language through the native side, and follows the next document", async () => {
    const p = await open("analysed");
    await p.getByTestId("open-menu").click();
    await screenshot(p, "menu-en-light");
    await p.getByTestId("theme-dark").click();
    await p.getByTestId("open-menu").click();
    await p.getByTestId("theme-system").click();
    await p.getByTestId("open-menu").click();
    await p.getByTestId("lang-zh").click();
    expect(await calls(p)).toEqual([["setUiTheme", "dark"], ["setFollowSystemTheme", true], ["setUiLanguage", "zh"]]);
    await sendEvent(p, "appStateChanged", scenarioDocument("analysed", { language: "zh", theme: "dark" }));
    expect(await p.evaluate(() => document.documentElement.getAttribute("data-theme"))).toBe("dark");
    expect(await p.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
    expect(await p.getByTestId("action-preview").innerText()).toBe("预检");
  });

  it("closes the menu with Esc and returns focus to its button", async () => {
    const p = await open("analysed");
    await p.getByTestId("open-menu").click();
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("Escape");
    expect(await p.getByTestId("menu").count()).toBe(0);
    expect(await p.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("open-menu");
  });

  it("reaches the main actions with Tab and shows where the focus is", async () => {
    const p = await open("empty");
    await p.keyboard.press("Tab");
    expect(await p.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("action-add");
    const outline = await p.evaluate(() => getComputedStyle(document.activeElement!).outlineStyle);
    expect(outline).toBe("solid");
    await p.keyboard.press("Enter");
    expect(await calls(p)).toEqual([["browseForFiles"]]);
  });
});

describe("update prompt and feedback", () => {
  const available = {
    kind: "available", currentVersion: "0.8.3", latestVersion: "0.9.0",
    releaseNotes: "Fixes\n• Faster import\n• Clearer export report", downloadUrl: "https://sonalto.example/download/sonalto-0.9.0-win-setup.exe",
  };

  it.each(["en", "zh"] as const)("checks for updates on demand and offers download and skip (%s)", async (language) => {
    const p = await open("analysed", { language, theme: language === "zh" ? "dark" : "light" });
    await p.getByTestId("open-menu").click();
    await p.getByTestId("check-updates").click();
    await p.getByTestId("update-checking").waitFor({ state: "visible", timeout: 2000 });
    await sendEvent(p, "updatePrompt", available);
    expect(await p.getByTestId("update-notes").innerText()).toContain("Faster import");
    await screenshot(p, `update-available-${language}`);
    expect(await layoutProblems(p)).toEqual([]);
    await p.getByTestId("update-download").click();
    await sendEvent(p, "updatePrompt", available);
    await p.getByTestId("update-skip").click();
    expect(await calls(p)).toEqual([["checkForUpdates"], ["openExternalUrl", available.downloadUrl], ["skipUpdateVersion", "0.9.0"]]);
  });

  it.each([
    ["latest", "update-latest", "Sonalto 0.8.3 is the latest version."],
    ["failed", "update-failed", "Could not reach the update service. Check the connection and try again."],
  ])("words the %s outcome", async (kind, testId, text) => {
    const p = await open("empty");
    await sendEvent(p, "updatePrompt", { kind, currentVersion: "0.8.3" });
    expect(await p.getByTestId(testId).innerText()).toBe(text);
    await p.keyboard.press("Escape");
    expect(await p.getByTestId("update-dialog").count()).toBe(0);
  });

  it("sends feedback and tells when the mail program could not be opened", async () => {
    page = await openPage(browser, scenarioDocument("empty", { language: "en" }), { answers: { sendFeedback: false } });
    const p = page;
    await p.getByTestId("open-menu").click();
    await p.getByTestId("open-feedback").click();
    expect(await p.getByTestId("feedback-send").isDisabled()).toBe(true);
    await p.getByTestId("feedback-text").fill("  The waveform is lovely.  ");
    await screenshot(p, "feedback-en-light");
    await p.getByTestId("feedback-send").click();
    await settle(p);
    expect(await p.getByTestId("feedback-outcome").innerText()).toBe("The mail program could not be opened. Your text is on the clipboard.");
    expect(await nativeCalls(p, "sendFeedback")).toEqual([{ name: "sendFeedback", params: ["The waveform is lovely."] }]);
  });
});
