import assert from "node:assert/strict";
import { test } from "node:test";
import { openApp, useDisplay } from "./support/fixture.mjs";
import { createSandbox } from "./support/sandbox.mjs";

const display = useDisplay();

test("the remembered language survives a restart", async (t) => {
  const sandbox = await createSandbox();
  const runs = [];
  try {
    const first = await openApp(t, display, { sandbox });
    runs.push(first);
    await first.session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
    await first.session.execute("localStorage.setItem('app-language', 'en-US')");
    await first.close();

    const second = await openApp(t, display, { sandbox });
    runs.push(second);
    await second.session.waitForText(".welcome-subtitle", "Velmarin One-Click Installer");
    assert.equal(await second.session.execute("return localStorage.getItem('app-language')"), "en-US");
  } finally {
    // Only once both runs have exited: a running program still writes into its data folder.
    try {
      for (const run of runs) await run.close();
    } finally {
      await sandbox.remove();
    }
  }
});
