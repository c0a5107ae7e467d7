// Window sizes the page may ask for. The content keeps the window's fixed proportions
// (1120 × 710); the native side adds its title bar and fits the result into the screen.
import type { ChromeMetrics } from "../native/protocol";

export const WINDOW_ASPECT = 1120 / 710;
export const COMPACT_SIZE: readonly [number, number] = [672, 426];

export function compactWindowSize(): [number, number] {
  return [COMPACT_SIZE[0], COMPACT_SIZE[1]];
}

/** The largest content size that keeps the proportions inside the work area, with a margin. */
export function largeWindowSize(chrome: ChromeMetrics | null): [number, number] {
  if (!chrome || chrome.workAreaWidth <= 0 || chrome.workAreaHeight <= 0) return [1120, 710];
  const margin = 48;
  const maxW = chrome.workAreaWidth - margin;
  const maxH = chrome.workAreaHeight - margin - chrome.windowChromeHeight;
  const width = Math.max(COMPACT_SIZE[0], Math.floor(Math.min(maxW, maxH * WINDOW_ASPECT)));
  return [width, Math.round(width / WINDOW_ASPECT)];
}
