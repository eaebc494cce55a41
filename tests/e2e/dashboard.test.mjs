import assert from "node:assert/strict";
import { test } from "node:test";
import { waitForInterface } from "./support/app.mjs";
import { TOKEN, openWithVelmarin, sandboxWithVelmarin } from "./support/fake_velmarin.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { clickLabelled, switchLanguage, waitForRoute } from "./support/page.mjs";
import { keepScreenshot, keepScreenshotInBothLanguages } from "./support/screenshots.mjs";

const display = useDisplay();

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

const UNINSTALL_CONFIRM = {
  "zh-CN": "请选择要卸载的组件（勾选后操作不可撤销）：",
  "en-US": "Select components to remove (cannot be undone):",
};

test("launch, stop and restart change what the dashboard shows", async (t) => {
  const { box, port } = await sandboxWithVelmarin();
  const { session } = await openWithVelmarin(t, display, box);
  await waitForInterface(session);

  // Installed, gateway down: the dashboard, re-read once, shows it stopped.
  await waitForRoute(session, "/dashboard");
  let state = await waitForBanner(session, "stopped");
  assert.equal(state.running, false);
  await keepScreenshotInBothLanguages(session, "dashboard-stopped");

  await clickLabelled(session, ".dashboard-btn-primary", "启动网关");
  state = await waitForBanner(session, "running");
  assert.equal(state.address, `http://127.0.0.1:${port}/`);
  assert.equal(state.running, true);
  assert.deepEqual(state.feedback, ["Velmarin 已启动"]);
  // The browser got the address with its token; the page never holds it.
  assert.deepEqual(await box.openedUrls(), [`http://127.0.0.1:${port}/#token=${TOKEN}`]);
  assert.equal(state.page, false);
  assert.equal(state.url.includes(TOKEN), false);
  await keepScreenshot(session, "dashboard-running");

  await clickLabelled(session, ".dashboard-btn-half", "停止网关");
  state = await waitForBanner(session, "stopped");
  assert.deepEqual(state.feedback, ["Velmarin 已启动", "网关已停止"]);

  await clickLabelled(session, ".dashboard-btn-half", "重启网关");
  state = await waitForBanner(session, "running");
  assert.deepEqual(state.feedback, ["Velmarin 已启动", "网关已重启", "网关已停止"]);
  assert.equal(state.page, false);

  // The doctor's report shows in its block, below the actions.
  await clickLabelled(session, ".dashboard-btn-half", "运行诊断");
  const report = await session.waitFor(
    async () => (await session.execute(`return document.querySelector(".dashboard-doctor-output")?.textContent`)) ?? undefined,
    { what: "the doctor's report" },
  );
  assert.equal(report, "Velmarin doctor\nAll checks passed.\n");
  await session.execute(`document.querySelector(".dashboard-doctor-output").scrollIntoView({ block: "center" })`);
  await keepScreenshotInBothLanguages(session, "dashboard-doctor", (language) =>
    session.waitForText(".dashboard-title", language === "en-US" ? "Velmarin Dashboard" : "Velmarin 控制面板"),
  );

  // The same screen in English, with its uninstall dialog open.
  await switchLanguage(session);
  await session.waitForText(".dashboard-title", "Velmarin Dashboard");
  await session.execute(`document.querySelector(".dashboard-scroll").scrollTop = 0`);
  await keepScreenshot(session, "dashboard-running");
  await clickLabelled(session, ".dashboard-btn-danger", "Uninstall");
  await session.waitForText(".dashboard-confirm-text", "Select components to remove (cannot be undone):");
  await keepScreenshotInBothLanguages(session, "uninstall-dialog", (language) =>
    session.waitForText(".dashboard-confirm-text", UNINSTALL_CONFIRM[language]),
  );
});
