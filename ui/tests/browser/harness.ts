// Runs the built page in Chromium against a fake native side. The fake implements the injected
// window.__JUCE__ object (initialisation data and backend), records every native call, answers
// them, and sends the scenario's state document when the page emits "bridgeReady".
import { readFile } from "node:fs/promises";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import type { StateDocument } from "../../src/native/protocol";

const here = path.dirname(fileURLToPath(import.meta.url));
export const UI_ROOT = path.resolve(here, "../..");
export const DIST = path.resolve(UI_ROOT, process.env.SONALTO_UI_DIST ?? "dist");
export const SCREENSHOTS = path.resolve(UI_ROOT, process.env.SONALTO_UI_SCREENSHOT_DIR ?? "test-output/screenshots");
const ORIGIN = "http://sonalto.page";

export const SMALL = { width: 672, height: 426 };
export const LARGE = { width: 1440, height: 900 };
/** The window's minimum content size. */
export const MINIMUM = { width: 480, height: 304 };
export const HUGE = { width: 2560, height: 1440 };
export const ALL_SIZES = [MINIMUM, SMALL, LARGE, HUGE] as const;

const MIME: Record<string, string> = {
  ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
  ".png": "image/png", ".woff2": "font/woff2", ".json": "application/json",
};

export async function launchBrowser(): Promise<Browser> {
  if (!existsSync(path.join(DIST, "index.html"))) throw new Error(`no built page in ${DIST}: run npm run build`);
  return chromium.launch({
    executablePath: process.env.SONALTO_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--no-first-run", "--disable-dev-shm-usage", "--font-render-hinting=none",
    ],
  });
}

export interface NativeCall {
  name: string;
  params: unknown[];
}

export interface PageOptions {
  viewport?: { width: number; height: number };
  /** Start-up values; derived from the document when left out. */
  init?: Record<string, unknown>;
  /** Answers by function name; getAppState answers the document, everything else true. */
  answers?: Record<string, unknown>;
  /** The document's JSON text for getAppState, as the native side wrote it; else the document's JSON. */
  documentText?: string;
  /** Runs in the page after the fake native side and before the page's own script. */
  beforePage?: () => void;
}

/** The fake native side, installed before any page script runs. */
function fakeNative(config: { init: Record<string, unknown>; doc: unknown; text: string; answers: Record<string, unknown> }) {
  const listeners = new Map<number, { name: string; fn: (p: unknown) => void }>();
  let nextToken = 1;
  const calls: Array<{ name: string; params: unknown[] }> = [];
  const emitted: Array<{ name: string; payload: unknown }> = [];
  const state = { doc: config.doc, text: config.text, answers: config.answers };
  const dispatch = (name: string, payload: unknown) => {
    for (const l of [...listeners.values()]) if (l.name === name) l.fn(payload);
  };
  const send = (name: string, payload: unknown) => backend.emitByBackend(name, JSON.stringify(payload));
  const answer = (name: string): unknown => {
    if (name in state.answers) return state.answers[name];
    if (name === "getAppState") return state.text;
    if (name === "getNativeChromeMetrics") return { titleBarInset: 0, windowChromeHeight: 39, workAreaWidth: 1920, workAreaHeight: 1040 };
    return true;
  };
  const backend = {
    addEventListener(name: string, fn: (p: unknown) => void) {
      const token = nextToken++;
      listeners.set(token, { name, fn });
      return token;
    },
    removeEventListener(token: unknown) { listeners.delete(token as number); },
    emitEvent(name: string, payload: unknown) {
      emitted.push({ name, payload });
      if (name === "__juce__invoke") {
        const { name: fn, params, resultId } = payload as { name: string; params: unknown[]; resultId: number };
        calls.push({ name: fn, params });
        setTimeout(() => send("__juce__complete", { promiseId: resultId, result: answer(fn) }), 0);
      } else if (name === "bridgeReady") {
        setTimeout(() => send("appStateChanged", state.doc), 0);
      }
    },
    emitByBackend(name: string, jsonText: string) { dispatch(name, JSON.parse(jsonText)); },
  };
  const initialisationData: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(config.init)) initialisationData[k] = [v];
  (window as unknown as Record<string, unknown>).__JUCE__ = { initialisationData, backend };
  (window as unknown as Record<string, unknown>).__fakeNative = {
    calls, emitted, send,
    setDocument(doc: unknown, text?: string) { state.doc = doc; state.text = text ?? JSON.stringify(doc); },
    setAnswer(name: string, value: unknown) { state.answers[name] = value; },
  };
  // What the native side's start-up script does.
  const apply = () => {
    const root = document.documentElement;
    root.classList.add("is-native-embed");
    document.body?.classList.add("is-native-embed");
    for (const el of [root, document.body]) {
      el?.style.setProperty("--app-statusbar-height", "32px");
      el?.style.setProperty("--app-native-html-dock-height", "32px");
    }
    const theme = config.init.uiTheme === "dark" ? "dark" : "light";
    for (const el of [document.getElementById("app-window"), root, document.body]) el?.setAttribute("data-theme", theme);
    const lang = config.init.uiLanguage === "en" ? "en" : "zh";
    root.lang = lang === "en" ? "en" : "zh-CN";
    root.setAttribute("data-lang", lang);
    const bg = (config.init.pageBackgroundHex as string) || (theme === "dark" ? "#141820" : "#e0e5ec");
    root.style.backgroundColor = bg;
    if (document.body) document.body.style.backgroundColor = bg;
    document.body?.classList.add("is-viewport-ready");
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", apply);
  else apply();
}

export function initFor(doc: StateDocument): Record<string, unknown> {
  const dark = doc.settings.uiTheme === "dark";
  return {
    isNative: true,
    pageBackgroundHex: dark ? "#141820" : "#e0e5ec",
    uiTheme: doc.settings.uiTheme,
    followSystemTheme: doc.settings.followSystemTheme,
    uiLanguage: doc.settings.uiLanguage,
    devBuildId: "",
    appVersion: doc.appVersion,
    __juce__functions: [],
  };
}

export async function openPage(browser: Browser, doc: StateDocument, options: PageOptions = {}): Promise<Page> {
  const page = await browser.newPage({ viewport: options.viewport ?? SMALL, deviceScaleFactor: 1 });
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  (page as unknown as { pageErrors: string[] }).pageErrors = errors;
  await page.route(`${ORIGIN}/**`, async (route) => {
    const url = new URL(route.request().url());
    const file = path.join(DIST, url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname));
    if (!file.startsWith(DIST) || !existsSync(file)) return route.fulfill({ status: 404, body: "" });
    await route.fulfill({ status: 200, body: await readFile(file), contentType: MIME[path.extname(file)] ?? "application/octet-stream" });
  });
  await page.route(/^(?!http:\/\/sonalto\.page\/).*/, (route) => route.abort());
  const config = {
    init: options.init ?? initFor(doc), doc, text: options.documentText ?? JSON.stringify(doc), answers: options.answers ?? {},
  };
  await page.addInitScript(fakeNative, config);
  if (options.beforePage) await page.addInitScript(options.beforePage);
  await page.goto(`${ORIGIN}/`);
  await page.waitForFunction(() => document.querySelector(".app") !== null);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page;
}

export function pageErrors(page: Page): string[] {
  return (page as unknown as { pageErrors: string[] }).pageErrors;
}

export async function nativeCalls(page: Page, name?: string): Promise<NativeCall[]> {
  const calls = await page.evaluate(() => (window as unknown as { __fakeNative: { calls: NativeCall[] } }).__fakeNative.calls);
  const relevant = calls.filter((c) => c.name !== "getNativeChromeMetrics");
  return name ? relevant.filter((c) => c.name === name) : relevant;
}

/** Calls made since the last clearCalls, without the start-up ones. */
export async function clearCalls(page: Page): Promise<void> {
  await page.evaluate(() => { (window as unknown as { __fakeNative: { calls: unknown[] } }).__fakeNative.calls.length = 0; });
}

export async function sendEvent(page: Page, name: string, payload: unknown): Promise<void> {
  await page.evaluate(([n, p]) => (window as unknown as { __fakeNative: { send: (n: string, p: unknown) => void } }).__fakeNative.send(n as string, p), [name, payload] as const);
  await settle(page);
}

export async function settle(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((r) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(r)), 0)));
}

export async function screenshot(page: Page, name: string): Promise<string> {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const size = page.viewportSize();
  const file = path.join(SCREENSHOTS, `${name}-${size?.width}x${size?.height}.png`);
  await settle(page);
  await page.screenshot({ path: file });
  return file;
}

/**
    Text that does not fit its box, and boxes that stick out of the window. Text cut with an ellipsis
    counts too, unless it is in a table row, whose full text the row's detail line shows once the row
    is reached with the keyboard: for those, the row is focused and its detail line read.
*/
export async function layoutProblems(page: Page): Promise<string[]> {
  const problems = await page.evaluate(() => {
    const problems: string[] = [];
    const doc = document.documentElement;
    if (doc.scrollWidth > window.innerWidth + 1) problems.push(`page scrolls sideways: ${doc.scrollWidth}`);
    const visible = (el: Element) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== "hidden";
    };
    for (const el of document.querySelectorAll("button, .seg, .chip, .count-chip, .drop-title, .brand-name, h2, .field-label, .menu-item")) {
      if (!visible(el)) continue;
      const e = el as HTMLElement;
      if (e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).textOverflow !== "ellipsis") {
        problems.push(`cut: ${e.tagName}.${e.className} "${e.textContent?.trim()}" ${e.scrollWidth}>${e.clientWidth}`);
      }
      const r = e.getBoundingClientRect();
      if (r.right > window.innerWidth + 1 || r.bottom > window.innerHeight + 1 || r.left < -1) {
        if (!e.closest(".tbody, .sidebar, .dialog-content")) problems.push(`outside: "${e.textContent?.trim()}" ${Math.round(r.left)},${Math.round(r.top)}-${Math.round(r.right)},${Math.round(r.bottom)}`);
      }
    }
    // The header band must keep its height: the native busy veil covers everything below 60 px.
    // Scaled up on a large screen, the action bar with Cancel must still end above it.
    const zoomed = (Number(getComputedStyle(document.documentElement).zoom) || 1) > 1;
    const band = document.querySelector(zoomed ? ".actionbar" : ".header")?.getBoundingClientRect();
    if (band && band.bottom > 60.5) problems.push(`${zoomed ? "action bar" : "header"} ends at ${band.bottom}`);
    for (const el of document.querySelectorAll<HTMLElement>("body *")) {
      if (!visible(el) || getComputedStyle(el).textOverflow !== "ellipsis" || el.scrollWidth <= el.clientWidth + 1) continue;
      const text = el.textContent?.trim() ?? "";
      if (text === "") continue;
      const row = el.closest<HTMLElement>('[role="row"][data-testid^="row-"]');
      // Behind an open dialog the rows wait for it to close; their text is checked without one.
      if (row && document.querySelector("dialog[open]")) continue;
      if (row) problems.push(`cut-in-row:${row.dataset.testid}:${text}`);
      else problems.push(`cut with an ellipsis: ${el.tagName}.${el.className} "${text}"`);
    }
    return problems;
  });
  const cutInRows = problems.filter((p) => p.startsWith("cut-in-row:"));
  const rest = problems.filter((p) => !p.startsWith("cut-in-row:"));
  for (const cut of cutInRows) {
    const [, testId, ...textParts] = cut.split(":");
    const text = textParts.join(":");
    await page.getByTestId(testId).focus();
    await settle(page);
    const detail = await page.locator("#row-detail").innerText({ timeout: 2000 }).catch(() => "");
    if (!detail.includes(text)) rest.push(`cut in ${testId} and not in its detail line: "${text}" (detail: "${detail}")`);
  }
  return rest;
}
