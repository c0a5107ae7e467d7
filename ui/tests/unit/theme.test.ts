import { describe, expect, it } from "vitest";
import { NATIVE_PALETTES, TEXT_PAIRS, THEME_TOKENS, contrastRatio, cssColour, themeStyleSheet } from "../../src/lib/theme";

describe("theme", () => {
  it("uses the native palettes' colour 0 as the page background", () => {
    expect(THEME_TOKENS.light.bg).toBe("#e0e5ec");
    expect(THEME_TOKENS.dark.bg).toBe("#141820");
    expect(NATIVE_PALETTES.light).toHaveLength(14);
    expect(NATIVE_PALETTES.dark).toHaveLength(14);
  });

  it.each([
    [0xffe0e5ec, "#e0e5ec"], [0xff04060c, "#04060c"], [0xd0a0aab8, "rgba(160, 170, 184, 0.816)"],
    [0xbe141820, "rgba(20, 24, 32, 0.745)"],
  ])("writes %s as %s", (argb, css) => expect(cssColour(argb)).toBe(css));

  it.each(["light", "dark"] as const)("every text colour passes WCAG AA on its surfaces in the %s theme", (theme) => {
    const tokens = THEME_TOKENS[theme];
    const failing = TEXT_PAIRS
      .map(([fg, bg]) => ({ pair: `${fg} on ${bg}`, ratio: contrastRatio(tokens[fg], tokens[bg]) }))
      .filter(({ ratio }) => ratio < 4.5);
    expect(failing).toEqual([]);
  });

  it("computes the contrast ratio of known pairs", () => {
    expect(contrastRatio("#000000", "#ffffff")).toBeCloseTo(21, 5);
    expect(contrastRatio("#777777", "#ffffff")).toBeCloseTo(4.48, 2);
  });

  it("maps data-theme on the root element to the tokens", () => {
    const css = themeStyleSheet();
    expect(css).toContain(':root[data-theme="dark"] { color-scheme: dark; --bg: #141820;');
    expect(css).toContain("--text-muted: #555d6b;");
  });
});

describe("status colours", () => {
  const hue = (hex: string) => {
    const n = parseInt(hex.slice(1), 16);
    const [r, g, b] = [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((v) => v / 255);
    const max = Math.max(r, g, b), min = Math.min(r, g, b), d = max - min;
    if (d === 0) return 0;
    const h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
    return (h * 60 + 360) % 360;
  };
  const hueGap = (a: string, b: string) => { const d = Math.abs(hue(a) - hue(b)); return Math.min(d, 360 - d); };

  it.each(["light", "dark"] as const)("the success colour is not the accent of the highlighted button (%s)", (theme) => {
    const t = THEME_TOKENS[theme];
    expect(hueGap(t.ok, t.accentFill)).toBeGreaterThan(60);
    expect(hueGap(t.okText, t.accentText)).toBeGreaterThan(60);
  });
});
