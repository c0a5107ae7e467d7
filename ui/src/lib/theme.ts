// Colours. The native side paints the window, the web view background and its overlays from two
// fourteen-colour palettes; the page uses the same ones so that all surfaces match from the first
// frame. Text colours that the palettes lack at readable contrast are darker (or lighter) shades
// of palette colours, chosen to pass WCAG AA against every surface they sit on.
import type { UiThemeWord } from "../native/protocol";

/** ARGB, colour 0 first, exactly as the native side holds them (src/bridge/ThemePalette.h; a native test compares). */
export const NATIVE_PALETTES: Record<UiThemeWord, readonly number[]> = {
  light: [
    0xffe0e5ec, 0xff3d4852, 0xff6b7280, 0xff6c63ff, 0xff8b84ff, 0xff38b2ac, 0xffd97706,
    0xffe9edf2, 0xffd4dae3, 0xffcfd5de, 0xffa3b1c6, 0xffffffff, 0xd0a0aab8, 0xffffffff,
  ],
  dark: [
    0xff141820, 0xffeef0f3, 0xff949bab, 0xff8b84ff, 0xffaca7ff, 0xff34d399, 0xfff87171,
    0xff283038, 0xff14171d, 0xff12151a, 0xff04060c, 0xff3a404e, 0xbe141820, 0xffeef0f3,
  ],
};

/** "#rrggbb" of an ARGB colour, or "rgba(…)" when it is translucent. */
export function cssColour(argb: number): string {
  const alpha = (argb >>> 24) & 0xff;
  const rgb = argb & 0xffffff;
  if (alpha === 0xff) return `#${rgb.toString(16).padStart(6, "0")}`;
  const r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return `rgba(${r}, ${g}, ${b}, ${(alpha / 255).toFixed(3)})`;
}

export interface ThemeTokens {
  bg: string;
  surface: string;
  sunken: string;
  raised: string;
  border: string;
  shadowDark: string;
  shadowLight: string;
  text: string;
  textMuted: string;
  accent: string;
  accentFill: string;
  onAccent: string;
  accentText: string;
  ok: string;
  okText: string;
  warn: string;
  warnText: string;
  error: string;
  errorText: string;
  veil: string;
  selection: string;
}

function tokensFor(theme: UiThemeWord): ThemeTokens {
  const p = NATIVE_PALETTES[theme].map(cssColour);
  if (theme === "light") {
    return {
      bg: p[0], surface: p[7], sunken: p[8], raised: p[11], border: p[9],
      shadowDark: p[10], shadowLight: p[13],
      text: p[1], textMuted: "#555d6b",
      accent: p[3], accentFill: "#554ce6", onAccent: "#ffffff", accentText: "#4b42d6",
      ok: p[5], okText: "#17655f",
      warn: p[6], warnText: "#8f4e00",
      error: "#c53030", errorText: "#b42323",
      veil: p[12], selection: "rgba(108, 99, 255, 0.14)",
    };
  }
  return {
    bg: p[0], surface: p[7], sunken: "#1c222b", raised: p[11], border: "#333b47",
    shadowDark: p[10], shadowLight: "#232a35",
    text: p[13], textMuted: "#a6adbb",
    accent: p[3], accentFill: p[3], onAccent: "#04060c", accentText: p[4],
    ok: p[5], okText: p[5],
    warn: "#f5b942", warnText: "#f5b942",
    error: p[6], errorText: p[6],
    veil: p[12], selection: "rgba(139, 132, 255, 0.16)",
  };
}

export const THEME_TOKENS: Record<UiThemeWord, ThemeTokens> = {
  light: tokensFor("light"),
  dark: tokensFor("dark"),
};

/** Text colours and the surfaces each may sit on; every pair must pass 4.5:1. */
export const TEXT_PAIRS: ReadonlyArray<[keyof ThemeTokens, keyof ThemeTokens]> = [
  ["text", "bg"], ["text", "surface"], ["text", "sunken"], ["text", "raised"],
  ["textMuted", "bg"], ["textMuted", "surface"], ["textMuted", "sunken"], ["textMuted", "raised"],
  ["accentText", "bg"], ["accentText", "surface"], ["accentText", "sunken"],
  ["onAccent", "accentFill"],
  ["okText", "bg"], ["okText", "surface"], ["okText", "sunken"],
  ["warnText", "bg"], ["warnText", "surface"], ["warnText", "sunken"],
  ["errorText", "bg"], ["errorText", "surface"], ["errorText", "sunken"],
];

function channel(v: number): number {
  const c = v / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance(hex: string): number {
  const n = parseInt(hex.replace("#", ""), 16);
  return 0.2126 * channel((n >> 16) & 0xff) + 0.7152 * channel((n >> 8) & 0xff) + 0.0722 * channel(n & 0xff);
}

export function contrastRatio(a: string, b: string): number {
  const la = relativeLuminance(a), lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

function kebab(name: string): string {
  return name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
}

/** The style sheet that maps data-theme on the root element to the tokens. */
export function themeStyleSheet(): string {
  const block = (theme: UiThemeWord) =>
    Object.entries(THEME_TOKENS[theme]).map(([k, v]) => `--${kebab(k)}: ${v};`).join(" ");
  return [
    `:root, :root[data-theme="light"] { color-scheme: light; ${block("light")} }`,
    `:root[data-theme="dark"] { color-scheme: dark; ${block("dark")} }`,
  ].join("\n");
}

export function installThemeStyles(doc: Document): void {
  const id = "sonalto-theme-tokens";
  if (doc.getElementById(id)) return;
  const style = doc.createElement("style");
  style.id = id;
  style.textContent = themeStyleSheet();
  doc.head.appendChild(style);
}

/** Sets the theme the way the native side's start-up script does, on every element it names. */
export function applyThemeAttribute(doc: Document, theme: UiThemeWord, background?: string): void {
  const targets = [doc.getElementById("app-window"), doc.documentElement, doc.body];
  for (const el of targets) if (el) el.setAttribute("data-theme", theme);
  const colour = background ?? THEME_TOKENS[theme].bg;
  doc.documentElement.style.backgroundColor = colour;
  if (doc.body) doc.body.style.backgroundColor = colour;
}

export function applyLanguageAttribute(doc: Document, language: "en" | "zh"): void {
  doc.documentElement.setAttribute("lang", language === "en" ? "en" : "zh-CN");
  doc.documentElement.setAttribute("data-lang", language);
}
