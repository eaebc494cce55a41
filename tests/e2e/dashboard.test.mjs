import assert from "node:assert/strict";
import { chmod, mkdir, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { waitForInterface } from "./support/app.mjs";
import { freePort } from "./support/driver.mjs";
import { openApp, useDisplay } from "./support/fixture.mjs";
import { repoRoot } from "./support/paths.mjs";
import { createSandbox } from "./support/sandbox.mjs";
import { keepScreenshot, keepScreenshotInBothLanguages } from "./support/screenshots.mjs";

const display = useDisplay();

const FAKE_CLI = path.join(repoRoot, "tests", "fixtures", "fake_velmarin", "cli.mjs");
const TOKEN = "e2e-gateway-token-5f3a";

/**
 * A sandbox whose PATH finds the fake Velmarin command line (and npm), whose gateway port is
 * a free one, and whose Velmarin settings hold an access token.
 */
async function sandboxWithVelmarin() {
  const port = await freePort();
  const box = await createSandbox({ gatewayPort: port, timeScale: 0.5 });
  const bin = path.join(box.root, "fake-velmarin", "bin");
  const state = path.join(box.root, "fake-velmarin", "state");
  await mkdir(bin, { recursive: true });
  await mkdir(state, { recursive: true });
  await writeFile(path.join(state, "behaviour.json"), JSON.stringify({ port, lifetimeMs: 180000 }));
  for (const name of ["velmarin", "npm"]) {
    const file = path.join(bin, name);
    await writeFile(
      file,
      `#!${process.execPath}\nimport(${JSON.stringify(FAKE_CLI)}).then((m) => m.main(${JSON.stringify(name)}, ${JSON.stringify(state)}, process.argv.slice(2)));\n`,
    );
    await chmod(file, 0o755);
  }
  const settings = path.join(box.dirs.home, ".velmarin");
  await mkdir(settings, { recursive: true });
  await writeFile(path.join(settings, "velmarin.json"), JSON.stringify({ gateway: { auth: { token: TOKEN } } }));

  const env = box.env.bind(box);
  box.env = (options) => {
    const all = env(options);
    all.PATH = `${bin}:${all.PATH}`;
    return all;
  };
  // The fake's gateways outlive the window; they are ended with the test.
  box.stopGateways = async () => {
    const servers = await readdir(path.join(state, "servers")).catch(() => []);
    for (const pid of servers) {
      try {
        process.kill(Number(pid), "SIGKILL");
      } catch {
        // Already gone.
      }
    }
  };
  return { box, port };
}

/** What the dashboard shows of the gateway: which banner, the address shown, its result lines. */
function dashboardState(session) {
  return session.execute(`
    const text = (css) => document.querySelector(css)?.textContent ?? null;
    return {
      banner: document.querySelector(".dashboard-running-banner") ? "running"
        : document.querySelector(".dashboard-stopped-banner") ? "stopped" : "none",
      address: text(".dashboard-running-url"),
      running: document.querySelector(".dashboard-icon")?.classList.contains("dashboard-icon--running") ?? null,
      feedback: [...document.querySelectorAll(".dashboard-feedback")].map((e) => e.textContent),
      busy: [...document.querySelectorAll(".dashboard-btn:disabled")].map((e) => e.textContent),
      page: document.documentElement.outerHTML.includes(${JSON.stringify(TOKEN)}),
      url: location.href,
    };
  `);
}

function waitForBanner(session, banner) {
  return session.waitFor(
    async () => {
      const state = await dashboardState(session);
      return state.banner === banner && state.busy.every((label) => !label.endsWith("...")) ? state : undefined;
    },
    { what: `the ${banner} banner`, timeoutMs: 60000 },
  );
}

async function click(session, css, label) {
  const buttons = await session.findElements(css);
  for (const button of buttons) {
    if ((await button.text()) === label) return button.click();
  }
  throw new Error(`no ${css} labelled ${label}`);
}

const UNINSTALL_CONFIRM = {
  "zh-CN": "请选择要卸载的组件（勾选后操作不可撤销）：",
  "en-US": "Select components to remove (cannot be undone):",
};

test("launch, stop and restart change what the dashboard shows", async (t) => {
  const { box, port } = await sandboxWithVelmarin();
  let app;
  try {
    app = await openApp(t, display, { sandbox: box });
  } finally {
    // Registered after the window's own close, so the window is gone before its sandbox.
    t.after(async () => {
      await app?.close();
      await box.stopGateways();
      await box.remove();
    });
  }
  const { session } = app;
  await waitForInterface(session);

  // Installed, gateway down: the dashboard, re-read once, shows it stopped.
  await session.waitFor(async () => ((await session.url()).endsWith("/dashboard") ? true : undefined), {
    what: "the dashboard",
  });
  let state = await waitForBanner(session, "stopped");
  assert.equal(state.running, false);
  await keepScreenshotInBothLanguages(session, "dashboard-stopped");

  await click(session, ".dashboard-btn-primary", "启动网关");
  state = await waitForBanner(session, "running");
  assert.equal(state.address, `http://127.0.0.1:${port}/`);
  assert.equal(state.running, true);
  assert.deepEqual(state.feedback, ["Velmarin 已启动"]);
  // The browser got the address with its token; the page never holds it.
  assert.deepEqual(await box.openedUrls(), [`http://127.0.0.1:${port}/#token=${TOKEN}`]);
  assert.equal(state.page, false);
  assert.equal(state.url.includes(TOKEN), false);
  await keepScreenshot(session, "dashboard-running");

  await click(session, ".dashboard-btn-half", "停止网关");
  state = await waitForBanner(session, "stopped");
  assert.deepEqual(state.feedback, ["Velmarin 已启动", "网关已停止"]);

  await click(session, ".dashboard-btn-half", "重启网关");
  state = await waitForBanner(session, "running");
  assert.deepEqual(state.feedback, ["Velmarin 已启动", "网关已重启", "网关已停止"]);
  assert.equal(state.page, false);

  // The doctor's report shows in its block, below the actions.
  await click(session, ".dashboard-btn-half", "运行诊断");
  const report = await session.waitFor(
    async () => (await session.execute(`return document.querySelector(".dashboard-doctor-output")?.textContent`)) ?? undefined,
    { what: "the doctor's report" },
  );
  assert.equal(report, "Velmarin doctor\nAll checks passed.\n");
  await session.execute(`document.querySelector(".dashboard-doctor-output").scrollIntoView({ block: "center" })`);
  await keepScreenshot(session, "dashboard-doctor");

  // The same screen in English, with its uninstall dialog open.
  await session.execute(`document.querySelector(".layout__action-btn[title='Switch language']").click()`);
  await session.waitForText(".dashboard-title", "Velmarin Dashboard");
  await session.execute(`document.querySelector(".dashboard-scroll").scrollTop = 0`);
  await keepScreenshot(session, "dashboard-running");
  await click(session, ".dashboard-btn-danger", "Uninstall");
  await session.waitForText(".dashboard-confirm-text", "Select components to remove (cannot be undone):");
  await keepScreenshotInBothLanguages(session, "uninstall-dialog", (language) =>
    session.waitForText(".dashboard-confirm-text", UNINSTALL_CONFIRM[language]),
  );
});
