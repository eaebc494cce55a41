import assert from "node:assert/strict";
import { test } from "node:test";
import { openApp, useDisplay } from "./support/fixture.mjs";
import { createSandbox } from "./support/sandbox.mjs";

const display = useDisplay();

test("the remembered language survives a restart", async (t) => {
  const sandbox = await createSandbox();
  t.after(() => sandbox.remove());

  const first = await openApp(t, display, { sandbox });
  await first.session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  await first.session.execute("localStorage.setItem('app-language', 'en-US')");
  await first.close();

  const second = await openApp(t, display, { sandbox });
  await second.session.waitForText(".welcome-subtitle", "Velmarin One-Click Installer");
  assert.equal(await second.session.execute("return localStorage.getItem('app-language')"), "en-US");
});
