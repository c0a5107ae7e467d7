// Each batch state at the window's start size and at full screen: the page shows what the
// document says, lays out without overlap or cut text, and leaves a screenshot for review.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { LARGE, SMALL, launchBrowser, layoutProblems, openPage, pageErrors, screenshot } from "./harness";
import { SCENARIOS, buildScenario, type ScenarioName } from "../fixtures/scenarios";

let browser: Browser;
beforeAll(async () => { browser = await launchBrowser(); });
afterAll(async () => { await browser?.close(); });

const text = (page: Page, testId: string) => page.getByTestId(testId).first().innerText();

type Check = (page: Page, language: "en" | "zh") => Promise<void>;

const CHECKS: Record<ScenarioName, Check> = {
  empty: async (page, l) => {
    expect(await text(page, "empty-state")).toContain(l === "en" ? "Drop files or folders" : "拖入文件或文件夹");
    expect(await text(page, "status-text")).toBe(l === "en" ? "Drop audio to start" : "拖入素材开始");
    expect(await page.getByTestId("action-analyze").isDisabled()).toBe(true);
    expect(await page.getByTestId("action-add").isEnabled()).toBe(true);
  },
  importing: async (page, l) => {
    expect(await text(page, "status-text")).toBe(l === "en" ? "Importing…" : "导入中…");
    expect(await page.getByTestId("progress").getAttribute("class")).toContain("indeterminate");
    expect(await page.getByTestId("action-cancel").isEnabled()).toBe(true);
    expect(await page.getByTestId("action-add").isDisabled()).toBe(true);
  },
  analyzing: async (page, l) => {
    expect(await text(page, "status-text")).toBe(l === "en" ? "Analyzing… 4 / 8" : "分析中… 4 / 8");
    expect(await text(page, "progress-text")).toBe("4 / 8");
    expect(await text(page, "status-4")).toBe(l === "en" ? "Pending" : "待分析");
    expect(await page.getByTestId("offset-0").isDisabled()).toBe(true);
  },
  analysed: async (page, l) => {
    expect(await page.getByTestId("batch-table").getAttribute("aria-rowcount")).toBe("9");
    expect(await text(page, "level-0")).toBe("-26.4 LUFS");
    expect(await text(page, "gain-0")).toBe("+3.4");
    expect(await text(page, "status-2")).toBe(l === "en" ? "Warning" : "警告");
    expect(await text(page, "message-2")).toBe(l === "en" ? "Gain pulled back to peak ceiling" : "已按峰值上限回退增益");
    expect(await text(page, "status-3")).toBe(l === "en" ? "Silent track" : "静音轨道");
    expect(await page.getByTestId("use-3").isDisabled()).toBe(true);
    expect(await text(page, "level-3")).toBe("—");
    expect(await text(page, "level-4")).toBe("≈-21.0 LUFS");
    expect(await page.getByTestId("action-preview").isEnabled()).toBe(true);
    expect(await page.getByTestId("action-export").isDisabled()).toBe(true);
    expect(await page.getByTestId("play-after-0").isDisabled()).toBe(true);
  },
  previewed: async (page, l) => {
    expect(await text(page, "status-text")).toMatch(l === "en" ? /^Processed 6, on target \d/ : /^已处理 6 个，达标 \d/);
    expect(await text(page, "status-0")).toBe(l === "en" ? "Done" : "完成");
    expect(await page.getByTestId("result-0").innerText()).toContain("-23.0");
    expect(await page.getByTestId("action-export").isEnabled()).toBe(true);
    expect(await page.getByTestId("play-after-0").isEnabled()).toBe(true);
  },
  exporting: async (page, l) => {
    expect(await text(page, "progress-text")).toBe("3 / 6");
    expect(await text(page, "status-4")).toBe(l === "en" ? "Processing…" : "处理中…");
    expect(await page.getByTestId("action-cancel").isEnabled()).toBe(true);
    expect(await page.getByTestId("action-export").isDisabled()).toBe(true);
    expect(await page.getByTestId("use-0").isDisabled()).toBe(true);
  },
  exported: async (page, l) => {
    expect(await text(page, "le-exported")).toMatch(l === "en" ? /Exported\s+6/ : /已导出\s+6/);
    expect(await text(page, "le-verified")).toMatch(/6/);
    expect(await text(page, "le-report-error")).toContain(l === "en" ? "Cannot create output file: " : "无法创建输出文件：");
    expect(await text(page, "status-text")).toContain(l === "en" ? "Cannot create output file: " : "无法创建输出文件：");
    expect(await page.getByTestId("status-bar").getAttribute("class")).toContain("level-warning");
    expect(await page.getByTestId("reveal-folder").isEnabled()).toBe(true);
    expect(await page.getByTestId("reveal-report").isDisabled()).toBe(true);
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
    const doc = buildScenario(name, { language, theme });
    for (const viewport of [SMALL, LARGE]) {
      const page = await openPage(browser, doc, { viewport });
      expect(await page.evaluate(() => document.documentElement.getAttribute("data-theme"))).toBe(theme);
      expect(await page.evaluate(() => document.documentElement.lang)).toBe(language === "en" ? "en" : "zh-CN");
      expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor))
        .toBe(theme === "dark" ? "rgb(20, 24, 32)" : "rgb(224, 229, 236)");
      await screenshot(page, `${name}-${language}-${theme}`);
      await CHECKS[name](page, language);
      expect(await layoutProblems(page)).toEqual([]);
      expect(pageErrors(page)).toEqual([]);
      await page.close();
    }
  });
});
