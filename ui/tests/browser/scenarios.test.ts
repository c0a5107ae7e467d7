// Each batch state at the window's start size and at full screen: the page shows what the native
// side's document says, lays out without overlap or cut text, and leaves a screenshot for review.
// Expected values come from the loaded document itself; the page's own words are spelled out here.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { ALL_SIZES, launchBrowser, layoutProblems, openPage, pageErrors, screenshot } from "./harness";
import { SCENARIOS, loadDocument, type Language, type ScenarioName } from "../fixtures/nativeDocuments";
import type { EntryObject, StateDocument } from "../../src/native/protocol";
import { hasLevel, measuredText, one, planned, signed, statusLabel } from "./expected";

let browser: Browser;
beforeAll(async () => { browser = await launchBrowser(); });
afterAll(async () => { await browser?.close(); });

const text = (page: Page, testId: string) => page.getByTestId(testId).first().innerText();

const audible = (e: EntryObject) => !e.isSilentTrack;

/** Every row of the small album is in the table, showing its entry's level, gain, status and result. */
/** Only the rows in view (and a few either side) are in the document: scrolls the row there. */
async function showRow(page: Page, id: string): Promise<void> {
  await page.getByTestId("table-scroller").evaluate((el, top) => { el.scrollTop = top; }, Number(id) * 48);
  await page.getByTestId(`row-${id}`).waitFor({ state: "attached", timeout: 5000 });
}

async function checkRows(page: Page, doc: StateDocument, l: Language): Promise<void> {
  expect(await page.getByTestId("batch-table").getAttribute("aria-rowcount")).toBe(String(doc.entries.length + 1));
  for (const e of doc.entries) {
    await showRow(page, e.id);
    expect(await text(page, `status-${e.id}`), e.relativePath).toBe(statusLabel(e, l, doc.jobKind));
    // The reason line keeps the planner's reason after the check, beside the check's verdict.
    const message = await text(page, `message-${e.id}`);
    if (e.planReason && !e.isSilentTrack && !e.excluded) expect(message, e.relativePath).toContain(e.planReason);
    const check = e.exported ?? e.processed;
    if (check?.message) expect(message, e.relativePath).toContain(check.message);
    if (e.isSilentTrack || e.excluded) expect(message, e.relativePath).toMatch(l === "en" ? /not exported/ : /不导出/);
    const level = await text(page, `level-${e.id}`);
    if (!hasLevel(e.measuredLevelDb)) expect(level, e.relativePath).toBe("—");
    else expect(level, e.relativePath).toBe(`${measuredText(e)} ${e.measuredAsLufs ? "LUFS" : "dBFS"}`);
    expect(await text(page, `gain-${e.id}`), e.relativePath).toBe(planned(e) ? `${signed(e.appliedGainDb)} dB` : "—");
    // Before and after, side by side once the check has measured the after.
    const result = page.getByTestId(`result-${e.id}`);
    if (!check) expect(await result.count(), e.relativePath).toBe(0);
    else expect(await result.innerText(), e.relativePath).toBe(`→ ${one(check.levelDb)}`);
    expect(await page.getByTestId(`use-${e.id}`).isChecked(), e.relativePath).toBe(!e.excluded && !e.isSilentTrack);
  }
}

type Check = (page: Page, doc: StateDocument, language: Language) => Promise<void>;

const CHECKS: Record<ScenarioName, Check> = {
  empty: async (page, doc, l) => {
    expect(doc.entries).toEqual([]);
    expect(await text(page, "empty-state")).toContain(l === "en" ? "Drop files or folders" : "拖入文件或文件夹");
    expect(await text(page, "status-text")).toBe(doc.statusText);
    expect(await page.getByTestId("action-analyze").isDisabled()).toBe(true);
    expect(await page.getByTestId("action-add").isEnabled()).toBe(true);
  },
  importing: async (page, doc) => {
    expect(await text(page, "status-text")).toBe(doc.statusText);
    expect(await page.getByTestId("progress").getAttribute("class")).toContain("indeterminate");
    expect(await page.getByTestId("action-cancel").isEnabled()).toBe(true);
    expect(await page.getByTestId("action-add").isDisabled()).toBe(true);
  },
  analyzing: async (page, doc, l) => {
    expect(doc.progressTotal).toBeGreaterThan(doc.progressDone);
    expect(doc.entries.some((e) => e.status === "pending")).toBe(true);
    expect(await text(page, "status-text")).toBe(doc.statusText);
    expect(await text(page, "progress-text")).toBe(`${doc.progressDone} / ${doc.progressTotal}`);
    await checkRows(page, doc, l);
    expect(await page.getByTestId("offset-0").isDisabled()).toBe(true);
  },
  analysed: async (page, doc, l) => {
    // The album has warnings with their messages, a silent row and a short file measured ungated.
    expect(doc.entries.some((e) => e.status === "warning" && e.statusMessage !== "")).toBe(true);
    expect(doc.entries.some((e) => e.measuredLufsApproximate)).toBe(true);
    const silent = doc.entries.find((e) => e.isSilentTrack)!;
    expect(silent).toBeDefined();
    await checkRows(page, doc, l);
    await showRow(page, silent.id);
    expect(await page.getByTestId(`use-${silent.id}`).isDisabled()).toBe(true);
    expect(await page.getByTestId(`offset-${silent.id}`).isDisabled()).toBe(true);
    // The album's room tone is digital silence: under the threshold, which its reason names.
    expect(silent.silenceReason).toBe("threshold");
    const threshold = one(doc.settings.silenceThresholdDbfs);
    expect(await text(page, `message-${silent.id}`)).toBe(l === "en"
      ? `Peak below the ${threshold} dBFS silence threshold; not exported` : `峰值低于 ${threshold} dBFS 静音阈值，不导出`);
    expect(await page.getByTestId("action-preview").isEnabled()).toBe(true);
    expect(await page.getByTestId("action-preview").getAttribute("class")).toContain("primary");
    expect(await page.getByTestId("action-export").isDisabled()).toBe(true);
    const first = doc.entries.find(audible)!;
    await showRow(page, first.id);
    expect(await page.getByTestId(`play-after-${first.id}`).isDisabled()).toBe(true);
    // Said on the page: the check writes nothing, and export waits for it.
    expect(await text(page, "step-hint")).toMatch(l === "en" ? /writes nothing.*Export waits/ : /不写入.*导出需先预检/);
    expect(await page.getByTestId("status-bar").getAttribute("class")).toContain("level-idle");
  },
  previewed: async (page, doc, l) => {
    const done = doc.entries.filter((e) => e.status === "done");
    expect(done.length).toBeGreaterThan(0);
    expect(await text(page, "status-text")).toBe(doc.statusText);
    await checkRows(page, doc, l);
    expect(await page.getByTestId("action-export").isEnabled()).toBe(true);
    expect(await page.getByTestId("action-export").getAttribute("class")).toContain("primary");
    expect(await text(page, "step-hint")).toMatch(l === "en" ? /nothing is written yet/ : /尚未写入/);
    for (const e of done) {
      await showRow(page, e.id);
      expect(await page.getByTestId(`play-after-${e.id}`).isEnabled(), e.relativePath).toBe(true);
    }
  },
  exporting: async (page, doc, l) => {
    expect(doc.entries.some((e) => e.exported)).toBe(true);
    expect(await text(page, "progress-text")).toBe(`${doc.progressDone} / ${doc.progressTotal}`);
    await checkRows(page, doc, l);
    expect(await page.getByTestId("action-cancel").isEnabled()).toBe(true);
    expect(await page.getByTestId("action-export").isDisabled()).toBe(true);
    expect(await page.getByTestId("use-0").isDisabled()).toBe(true);
    expect(await text(page, "status-text")).toMatch(l === "en" ? /^Exporting… / : /^导出中… /);
  },
  exported: async (page, doc, l) => {
    const last = doc.lastExport!;
    // A small window starts with the details folded.
    const details = page.getByTestId("le-details-toggle");
    expect(await details.getAttribute("aria-expanded")).toBe(String((page.viewportSize()?.height ?? 0) >= 560));
    if (await details.getAttribute("aria-expanded") === "false") await details.click();
    expect(last.reportError).not.toBe("");
    expect(await text(page, "le-exported")).toMatch(new RegExp(`${l === "en" ? "Exported" : "已导出"}\\s+${last.exported}$`));
    const counts = [
      ["le-verified", last.verified], ["le-on-target", last.withinTolerance], ["le-off-target", last.offTarget],
      ["le-over-ceiling", last.overCeiling], ["le-clipped", last.clipped], ["le-failed", last.failed],
    ] as const;
    for (const [testId, count] of counts) {
      if (count > 0) expect(await text(page, testId), testId).toMatch(new RegExp(`\\s${count}$`));
      else expect(await page.getByTestId(testId).count(), testId).toBe(0);
    }
    // Where the files went, by name, and the folder as the next step instead of exporting again.
    const folder = last.exportFolder!;
    expect(folder).toMatch(/_leveled_/);
    expect(await text(page, "le-folder")).toContain(folder.slice(folder.lastIndexOf("/") + 1));
    expect(await page.getByTestId("reveal-folder").innerText()).toBe(l === "en" ? "Open folder" : "打开文件夹");
    expect(await page.getByTestId("reveal-folder").getAttribute("class")).toContain("primary");
    expect(await page.getByTestId("action-export").getAttribute("class")).not.toContain("primary");
    expect(await page.getByTestId("reveal-report").innerText()).toBe(l === "en" ? "Open report" : "打开报告");
    // The report error once on the whole page.
    const body = await page.locator("body").innerText();
    expect(body.split(last.reportError).length - 1).toBe(1);
    expect(await page.getByTestId("status-bar").getAttribute("class")).toContain(`level-${doc.statusLevel}`);
    expect(await page.getByTestId("reveal-folder").isEnabled()).toBe(true);
    expect(await page.getByTestId("reveal-report").isEnabled()).toBe(last.reportFiles.length > 0);
    // What was not written, and why; which files changed format.
    const unwritten = doc.entries.filter((e) => !e.outputPath);
    expect(unwritten.length).toBeGreaterThan(0);
    const list = await text(page, "le-not-written");
    for (const e of unwritten) expect(list).toContain(e.filename);
    expect(list).toMatch(l === "en" ? /Unticked; not exported/ : /未勾选，不导出/);
    expect(await text(page, "le-format-change")).toMatch(/FLAC → WAV/);
    await checkRows(page, doc, l);
  },
};

const VARIANTS = [
  { language: "en", theme: "light" },
  { language: "zh", theme: "dark" },
  { language: "zh", theme: "light" },
  { language: "en", theme: "dark" },
] as const;

describe.each(SCENARIOS.map((name, i) => [name, i] as const))("%s", (name, i) => {
  // Every scenario in English/light and Chinese/dark; the two other pairings alternate.
  const variants = [VARIANTS[0], VARIANTS[1], VARIANTS[2 + (i % 2)]];
  it.each(variants)("$language, $theme: shows the document at both sizes", async ({ language, theme }) => {
    const { doc, text: documentText } = loadDocument(name, { language, theme });
    expect(doc.settings).toMatchObject({ uiLanguage: language, uiTheme: theme });
    for (const viewport of ALL_SIZES) {
      const page = await openPage(browser, doc, { viewport, documentText });
      expect(await page.evaluate(() => document.documentElement.getAttribute("data-theme"))).toBe(theme);
      expect(await page.evaluate(() => document.documentElement.lang)).toBe(language === "en" ? "en" : "zh-CN");
      expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor))
        .toBe(theme === "dark" ? "rgb(20, 24, 32)" : "rgb(224, 229, 236)");
      await screenshot(page, `${name}-${language}-${theme}`);
      await CHECKS[name](page, doc, language);
      expect(await layoutProblems(page)).toEqual([]);
      expect(pageErrors(page)).toEqual([]);
      await page.close();
    }
  });
});
