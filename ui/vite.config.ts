import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";
import { brandImages } from "./brandImages";

// The maker's web site origin: the native build passes its setting; a build by hand or a test
// run uses the same reserved example domain as the native build's default.
const siteOrigin = process.env.VITE_SITE_ORIGIN || "https://example.com";

// The native build embeds everything in the output folder and serves it from the app's origin,
// which the page's Content-Security-Policy admits ('self'; every script's hash is listed too), so
// the page may fetch chunks of its own: one page, the entry script and its style sheet, and a
// chunk (with its sheet) per screen and per dictionary fetched later. No inline script, no data:
// or blob: address.
//
// Each native build names its own output folder (VELMARINX_UI_OUT_DIR, inside its build
// folder), so a test build and a release build never overwrite each other's front end. A build
// run by hand writes ui/dist/.
export default defineConfig({
  // esbuild compiles TSX with the automatic JSX runtime itself; no framework plugin is needed
  // for a production bundle.
  esbuild: { jsx: "automatic" },
  plugins: [brandImages(siteOrigin)],
  define: { "import.meta.env.VITE_SITE_ORIGIN": JSON.stringify(siteOrigin) },
  base: "/",
  build: {
    outDir: process.env.VELMARINX_UI_OUT_DIR || fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    // Every image stays a file of its own: the page policy admits no data: images.
    assetsInlineLimit: 0,
    rollupOptions: {
      // Libraries mark their modules "use client" for server rendering, which this page never does.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
  server: { port: 1420, strictPort: true },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    // A file's first render loads React, the router and the icons; on a busy machine that alone
    // can pass the default 5 s. The limit only guards against a hang.
    testTimeout: 30_000,
  },
});
