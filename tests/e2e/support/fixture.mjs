// Shared set-up of a test file: one X server for the file, a fresh sandbox and window per test.
import { after, before } from "node:test";
import { launchApp } from "./app.mjs";
import { startDisplay } from "./display.mjs";
import { createSandbox } from "./sandbox.mjs";

export function useDisplay() {
  const state = {};
  before(async () => {
    state.server = await startDisplay();
    state.display = state.server.display;
  });
  after(() => state.server?.stop());
  return state;
}

/**
 * Opens the program for one test and closes it, and then removes the sandbox, when the test
 * ends. Pass `sandbox` to reuse one (a restart); it is then the caller's to remove.
 */
export async function openApp(t, display, { sandbox, profile } = {}) {
  const own = sandbox === undefined;
  const box = sandbox ?? (await createSandbox(profile));
  let app;
  try {
    app = await launchApp({ display: display.display, sandbox: box });
  } catch (error) {
    if (own) await box.remove();
    throw error;
  }
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    try {
      await app.close();
    } finally {
      if (own) await box.remove();
    }
  };
  t.after(close);
  return { ...app, sandbox: box, close };
}
