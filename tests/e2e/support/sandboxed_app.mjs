// A window on a sandbox the test has prepared itself, and sandboxes whose machine the test decides:
// which tools it has and what its outside addresses answer.
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { writeTools } from "./fake_tools.mjs";
import { startFixtureServer } from "./fixture_server.mjs";
import { openApp } from "./fixture.mjs";
import { createSandbox } from "./sandbox.mjs";

/**
 * Opens the program on `box` for one test. When the test ends the window closes first, then
 * `cleanup` runs, then the sandbox goes.
 */
export async function openAppIn(t, display, box, cleanup = async () => {}) {
  let app;
  try {
    app = await openApp(t, display, { sandbox: box });
  } finally {
    t.after(async () => {
      await app?.close();
      await cleanup();
      await box.remove();
    });
  }
  return app;
}

/**
 * A sandbox whose only tools are `tools` (fake_tools.mjs), beside a fixture server with the dynamic
 * `answers`. `endpoints(server)` gives the test profile's endpoints; `profile` adds to it.
 * Resolves with the sandbox (its `toolsDir` too) and the server, which its `remove` stops.
 */
export async function sandboxWithTools({ tools = {}, answers = {}, endpoints = () => ({}), profile = {} }) {
  const sandbox = await createSandbox();
  const server = await startFixtureServer(path.join(sandbox.root, "server"), { answers });
  const toolsDir = path.join(sandbox.root, "tools");
  await writeTools(toolsDir, tools);
  await writeFile(
    sandbox.profileFile,
    JSON.stringify({ openedUrlsFile: sandbox.openedUrlsFile, caFile: server.caFile, ...profile, endpoints: endpoints(server) }),
  );
  const box = {
    ...sandbox,
    toolsDir,
    env: (options) => ({ ...sandbox.env(options), PATH: toolsDir }),
    remove: async () => {
      server.stop();
      await sandbox.remove();
    },
  };
  return { box, server };
}
