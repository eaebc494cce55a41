import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// The native build embeds everything under the repository's dist/ and hashes the main script
// for the page's Content-Security-Policy, so the output must stay a small fixed set: one page,
// one external module script, one style sheet, no inline script and no code splitting.
export default defineConfig({
  // esbuild compiles TSX with the automatic JSX runtime itself; no framework plugin is needed
  // for a production bundle.
  esbuild: { jsx: "automatic" },
  base: "/",
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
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
