import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// The native build embeds everything in the output folder and hashes the main script for the
// page's Content-Security-Policy, so the output must stay a small fixed set: one page, one
// external module script, one style sheet, no inline script and no code splitting.
//
// Each native build names its own output folder (VELMARINX_UI_OUT_DIR, inside its build
// folder), so a test build and a release build never overwrite each other's front end. A build
// run by hand writes ui/dist/.
export default defineConfig({
  // esbuild compiles TSX with the automatic JSX runtime itself; no framework plugin is needed
  // for a production bundle.
  esbuild: { jsx: "automatic" },
  base: "/",
  build: {
    outDir: process.env.VELMARINX_UI_OUT_DIR || fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: { inlineDynamicImports: true },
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
  },
});
