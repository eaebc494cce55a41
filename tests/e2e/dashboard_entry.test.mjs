// How an installed machine's window comes to its dashboard, and which address the dashboard
// hands the browser once the gateway is started from it.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { waitForInterface } from "./support/app.mjs";
import { TOKEN, openWithVelmarin, sandboxWithVelmarin } from "./support/fake_velmarin.mjs";
import { setFakeBehaviour } from "./support/fake_velmarin_state.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { click, clickLabelled, waitForRoute } from "./support/page.mjs";

const display = useDisplay();

test("an installed machine goes from the spinner to the dashboard, the wizard never drawn", async (t) => {
  const { box } = await sandboxWithVelmarin();
  // A slow registry holds the status read, and so the spinner, past the window's first moments.
  await setFakeBehaviour(box, { "npm view": { delayMs: 1500, stdout: "2026.3.1\n" } });
  const { session } = await openWithVelmarin(t, display, box);
  await waitForInterface(session);

  // From the first moment the page can be reached: every change of the page, and a look every
  // 10 ms, note whether the wizard's welcome screen or step sidebar is drawn.
  const atStart = await session.execute(`
    window.__wizardSeen = [];
    const look = () => {
      for (const css of [".welcome-page", ".welcome-start-btn", ".layout__sidebar"])
        if (document.querySelector(css) && !window.__wizardSeen.includes(css)) window.__wizardSeen.push(css);
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true });
    window.__look = setInterval(look, 10);
    look();
    return document.querySelector(".app-loading-spinner") !== null;
  `);
  assert.equal(atStart, true, "the spinner shows while the status is read");

  await waitForRoute(session, "/dashboard");
  await session.waitForText(".dashboard-title", "Velmarin 控制面板");
  // The dashboard has settled: its status re-read has ended.
  await session.waitFor(
    async () => ((await session.execute(`return document.querySelector(".dashboard-status-checking") === null`)) ? true : undefined),
    { what: "the dashboard's status re-read" },
  );
  const seen = await session.execute(`clearInterval(window.__look); return window.__wizardSeen;`);
  assert.deepEqual(seen, []);
});

test("Open WebUI after a launch opens the address with the token the gateway was started with", async (t) => {
  const { box, port } = await sandboxWithVelmarin();
  // No token yet: Velmarin writes it when its gateway first starts.
  const settings = path.join(box.dirs.home, ".velmarin", "velmarin.json");
  await writeFile(settings, JSON.stringify({ gateway: {} }));
  const { session } = await openWithVelmarin(t, display, box);
  await waitForInterface(session);
  await waitForRoute(session, "/dashboard");
  await session.waitFor(
    async () => ((await session.execute(`return document.querySelector(".dashboard-stopped-banner") !== null`)) ? true : undefined),
    { what: "the stopped banner" },
  );

  await writeFile(settings, JSON.stringify({ gateway: { auth: { token: TOKEN } } }));
  await clickLabelled(session, ".dashboard-btn-primary", "启动网关");
  await session.waitFor(
    async () => ((await session.execute(`return document.querySelector(".dashboard-running-banner") !== null`)) ? true : undefined),
    { what: "the running banner", timeoutMs: 60000 },
  );
  await click(session, ".dashboard-btn-primary");
  // Clicks closer together than a double click open one page; these are two.
  await session.executeAsync("setTimeout(arguments[0], 1000)");
  await click(session, ".dashboard-btn-webui");

  const withToken = `http://127.0.0.1:${port}/#token=${TOKEN}`;
  await session.waitFor(async () => ((await box.openedUrls()).length === 3 ? true : undefined), { what: "three addresses opened" });
  assert.deepEqual(await box.openedUrls(), [withToken, withToken, withToken]);
  assert.equal(await session.execute(`return document.documentElement.outerHTML.includes(arguments[0])`, TOKEN), false);
});
