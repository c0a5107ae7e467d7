import { defineConfig, type Plugin } from "vite";

// Custom URI schemes of embedded web views do not all allow module scripts or CORS-mode fetches,
// so the page is one classic deferred script and a plain style sheet link.
const classicScripts: Plugin = {
  name: "sonalto-classic-scripts",
  enforce: "post",
  transformIndexHtml(html) {
    return html.replace(/<script type="module" crossorigin/g, "<script defer").replace(/ crossorigin(?=[ >])/g, "");
  },
};

// The page is served by path from an archive or a folder, so every URL in the build is relative.
export default defineConfig({
  base: "./",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  plugins: [classicScripts],
  build: {
    target: "es2020",
    outDir: process.env.SONALTO_UI_OUT_DIR ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    reportCompressedSize: false,
    rollupOptions: { output: { format: "iife" } },
  },
});
