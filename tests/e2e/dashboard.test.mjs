import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { waitForInterface } from "./support/app.mjs";
import { TOKEN, openWithVelmarin, sandboxWithVelmarin } from "./support/fake_velmarin.mjs";
import { fakeCallLines, setFakeBehaviour } from "./support/fake_velmarin_state.mjs";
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
  // Each action's result stays until that action runs again.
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

/** The dashboard with its gateway started from it, in Chinese. */
async function dashboardRunning(t, commands) {
  const { box } = await sandboxWithVelmarin();
  await setFakeBehaviour(box, commands);
  const { session } = await openWithVelmarin(t, display, box);
  await waitForInterface(session);
  await waitForRoute(session, "/dashboard");
  await waitForBanner(session, "stopped");
  await clickLabelled(session, ".dashboard-btn-primary", "启动网关");
  await waitForBanner(session, "running");
  return { session, box };
}

const titleIn = (session) => (language) =>
  session.waitForText(".dashboard-title", language === "en-US" ? "Velmarin Dashboard" : "Velmarin 控制面板");

test("a stop that fails shows nothing and leaves the banner as it was", async (t) => {
  // Velmarin's stop ends the gateway and still fails; the screen reads no status after it.
  const { session, box } = await dashboardRunning(t, { "gateway stop": { exit: 1, stderr: "Error: the service manager did not answer\n" } });
  await clickLabelled(session, ".dashboard-btn-half", "停止网关");
  await session.waitFor(async () => ((await fakeCallLines(box)).some((call) => call.includes("gateway stop")) ? true : undefined), {
    what: "the gateway's stop",
  });
  const state = await waitForBanner(session, "running");
  assert.equal(state.running, true);
  assert.deepEqual(state.feedback, ["Velmarin 已启动"]);
});

test("after an uninstall with warnings the dashboard shows what a status read finds", async (t) => {
  // npm takes its time, removes Velmarin's command and still fails.
  const { session, box } = await dashboardRunning(t, {
    "npm uninstall": { delayMs: 1500, exit: 1, stderr: "npm error code EBUSY\nnpm error resource busy or locked\n" },
  });
  await clickLabelled(session, ".dashboard-actions .dashboard-btn-danger", "卸载");
  await session.waitForText(".dashboard-confirm-text", UNINSTALL_CONFIRM["zh-CN"]);
  await clickLabelled(session, ".dashboard-confirm-actions .dashboard-btn-danger", "卸载");
  await session.waitFor(async () => ((await fakeCallLines(box)).some((call) => call.startsWith("npm uninstall")) ? true : undefined), {
    what: "npm's uninstall",
  });
  await rm(path.join(box.fakeBin, "velmarin"));

  await session.waitForText(".dashboard-subtitle", "Velmarin 未安装", { timeoutMs: 60000 });
  const state = await waitForBanner(session, "stopped");
  assert.equal(state.running, false);
  const offered = await session.execute(`return [...document.querySelectorAll(".dashboard-btn")].map((button) => button.textContent)`);
  assert.equal(offered.includes("打开 WebUI"), false, JSON.stringify(offered));
  assert.deepEqual(state.feedback, ["Velmarin 已启动", "卸载已结束，但有警告，详见下方报告"]);
  await session.execute(`document.querySelector(".dashboard-scroll").scrollTop = 0`);
  await keepScreenshotInBothLanguages(session, "dashboard-uninstall-warnings", titleIn(session));
});
