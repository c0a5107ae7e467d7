// The texts an analysed row shows (figures, units, marks, status words, reasons) laid out once,
// unseen, soon after start. The first time WebKit meets a glyph in a given font, size and weight it
// looks for a font that has it; done here, that search is over before the first analysed entry
// arrives, instead of landing in the frame that shows it beside a burst of others.
import { memo } from "preact/compat";
import { useEffect, useState } from "preact/hooks";
import { useWords } from "./context";
import type { Words } from "../lib/i18n";

const FIGURES = "0123456789 .,+-−≈→∑— LUFS dBFS dBTP dB RMS LU %";

/** Every plain word of the language, once: the status chips and the reason lines draw from them. */
function plainWords(w: Words): string {
  return Object.values(w).filter((v): v is string => typeof v === "string").join(" ");
}

function statusWords(w: Words): string {
  return (Object.keys(w) as Array<keyof Words>)
    .filter((k) => k.startsWith("status"))
    .map((k) => w[k])
    .filter((v): v is string => typeof v === "string")
    .join(" ");
}

const Glyphs = memo(function Glyphs(props: { w: Words }) {
  const { w } = props;
  return (
    <div class="glyph-warmup" aria-hidden="true" data-testid="glyph-warmup">
      {/* In the cells' own boxes: their figures are tabular, another font setup than plain text's. */}
      <div class="cell num">
        <span class="v">{FIGURES}<span class="u">{FIGURES}</span></span>
        <span class="sub">{FIGURES}</span>
        <span class="sub after">{FIGURES}</span>
        <span class="sub planned">{FIGURES}</span>
      </div>
      <div class="cell status">
        <span class="chip"><span class="chip-text">{statusWords(w)}</span></span>
        <span class="msg">{FIGURES} {plainWords(w)}</span>
      </div>
    </div>
  );
});

/** Mounted after the first paint, so that the start-up frame does not pay for it. */
export function GlyphWarmup() {
  const w = useWords();
  const [ready, setReady] = useState(false);
  useEffect(() => {
    const timer = window.setTimeout(() => setReady(true), 0);
    return () => window.clearTimeout(timer);
  }, []);
  return ready ? <Glyphs w={w} /> : null;
}
