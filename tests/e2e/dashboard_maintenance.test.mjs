// The dashboard's upkeep as a user meets it, each from a fresh machine where this program has
// installed Velmarin: where the program opens, the update with its npm fallback, diagnostics and
// repair, reinstall, and the uninstall of each choice, checked in the sandbox's own files.
import assert from "node:assert/strict";
import { rm } from "node:fs/promises";
import { test } from "node:test";
import { invokeInPage, waitForInterface } from "./support/app.mjs";
import { TOKEN, openWithVelmarin } from "./support/fake_velmarin.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { fakeCallLines } from "./support/fake_velmarin_state.mjs";
import { installedMachine } from "./support/installed_machine.mjs";
import { click, clickLabelled, texts } from "./support/page.mjs";
import { waitForChecksToSettle } from "./support/wizard_steps.mjs";

const display = useDisplay();

const WELCOME = "Velmarin 一键安装助手";
const UPDATE_DUE = { "npm view": { stdout: "2026.4.0\n" } };

/** Opens the program on the machine, until the test ends. */
async function openOn(t, machine) {
  const { session } = await openWithVelmarin(t, display, machine.box);
  await waitForInterface(session);
  return session;
}

/** What the window shows, read in one go. */
function screen(session) {
  return session.execute(`
    const all = (css) => [...document.querySelectorAll(css)];
    const text = (css) => document.querySelector(css)?.textContent ?? null;
    const update = document.querySelector(".dashboard-btn-update");
    const uninstall = all(".dashboard-actions .dashboard-btn-danger").pop();
    return {
      path: location.pathname,
      history: history.length,
      welcome: text(".welcome-subtitle"),
      steps: all(".step-indicator__dot").map((dot) => /--(\\w+)/.exec(dot.className)?.[1] ?? null),
      banner: document.querySelector(".dashboard-running-banner") ? "running"
        : document.querySelector(".dashboard-stopped-banner") ? "stopped"
        : document.querySelector(".dashboard-status-checking") ? "checking" : "none",
      address: text(".dashboard-running-url"),
      versions: all(".dashboard-version-row").map((row) => [...row.children].map((cell) => cell.textContent)),
      badge: text(".dashboard-version-status"),
      update: update ? [update.textContent, update.disabled] : null,
      feedback: all(".dashboard-feedback").map((e) => [e.className.replace(/^.*dashboard-feedback-/, ""), e.textContent]),
      outputs: all(".dashboard-doctor-output").map((e) => e.textContent),
      uninstall: uninstall ? [uninstall.textContent, uninstall.disabled] : null,
      busy: all(".dashboard-btn:disabled").some((b) => b.textContent.endsWith("...")),
      dialog: text(".dashboard-confirm-text"),
      token: document.documentElement.outerHTML.includes(${JSON.stringify(TOKEN)}) || location.href.includes(${JSON.stringify(TOKEN)}),
    };
  `);
}

function waitForScreen(session, ready, what, timeoutMs = 60000) {
  return session.waitFor(
    async () => {
      const shown = await screen(session);
      return ready(shown) ? shown : undefined;
    },
    { what, timeoutMs },
  );
}

/** The dashboard once its status is read and no command of it is out. */
const waitForDashboard = (session) =>
  waitForScreen(
    session,
    (s) => s.path === "/dashboard" && ["running", "stopped"].includes(s.banner) && !s.busy,
    "the dashboard at rest",
  );

/** The fake's calls made since `before` (a list of earlier calls); npm's prefix query left out. */
async function callsSince(box, before) {
  const calls = await fakeCallLines(box);
  return calls.slice(before.length).filter((call) => call !== "npm config get prefix");
}

const count = (calls, call) => calls.filter((c) => c === call).length;
const STATUS_VIEW = "npm view velmarin version";
const STATUS_LIST = "npm list -g velmarin --depth=0 --json";

/** The status read's two npm queries run at once, so either may be recorded first. */
function withStatusReadsInOneOrder(calls) {
  const ordered = [...calls];
  for (let i = 0; i + 1 < ordered.length; i++) {
    if (ordered[i] === STATUS_VIEW && ordered[i + 1] === STATUS_LIST) [ordered[i], ordered[i + 1]] = [STATUS_LIST, STATUS_VIEW];
  }
  return ordered;
}

test("start-up routing: installed goes straight to the dashboard, not installed to the welcome screen", async (t) => {
  const starts = [
    {
      name: "installed, gateway up, update due",
      commands: UPDATE_DUE,
      prepare: (machine) => machine.startGateway(),
      ready: (s) => s.path === "/dashboard" && s.banner === "running",
      expect: (s, { port }) => ({
        path: "/dashboard",
        steps: [],
        banner: "running",
        address: `http://127.0.0.1:${port}/`,
        versions: [
          ["当前版本", "v2026.3.1"],
          ["最新版本", "v2026.4.0"],
        ],
        badge: "有新版本可用",
        update: ["更新到 v2026.4.0", false],
      }),
    },
    {
      name: "installed, gateway down, up to date: the status is read once more on the dashboard",
      ready: (s) => s.path === "/dashboard" && s.banner === "stopped",
      expect: () => ({
        path: "/dashboard",
        steps: [],
        banner: "stopped",
        address: null,
        versions: [
          ["当前版本", "v2026.3.1"],
          ["最新版本", "v2026.3.1"],
        ],
        badge: "已是最新版本",
        update: null,
      }),
      reads: { [STATUS_LIST]: 2, [STATUS_VIEW]: 2 },
    },
    {
      name: "Node.js there, Velmarin not",
      prepare: (machine) => machine.withoutVelmarin(),
      ready: (s) => s.welcome === WELCOME,
      expect: () => ({
        path: "/",
        steps: ["active", "pending", "pending", "pending", "pending", "pending"],
        banner: "none",
        address: null,
        versions: [],
        badge: null,
        update: null,
      }),
      // Nothing installed, so nothing to list: only the registry is asked.
      reads: { [STATUS_LIST]: 0, [STATUS_VIEW]: 1 },
    },
  ];
  for (const start of starts) {
    await t.test(start.name, async (t) => {
      const machine = await installedMachine({ commands: start.commands });
      await start.prepare?.(machine);
      const session = await openOn(t, machine);
      const shown = await waitForScreen(session, start.ready, start.name);
      const { path, steps, banner, address, versions, badge, update } = shown;
      assert.deepEqual({ path, steps, banner, address, versions, badge, update }, start.expect(shown, machine));
      // The move to the dashboard replaced the first entry: Back leads nowhere.
      assert.equal(shown.history, 1);
      assert.equal(shown.token, false);
      if (start.reads) {
        const calls = await fakeCallLines(machine.box);
        for (const [call, times] of Object.entries(start.reads)) assert.equal(count(calls, call), times, call);
      }
    });
  }
});

test("update: velmarin's own update fails, then npm's global install runs", async (t) => {
  const updates = [
    {
      name: "npm brings the new version",
      commands: {
        update: { exit: 1, stderr: "Self-update is not available for npm installs.\n" },
        "npm install": { stdout: "changed 1 package in 2s\n" },
        "--version": { stdout: "2026.4.0\n" },
      },
      calls: ["velmarin update", "npm install -g velmarin@latest", "velmarin --version"],
      shown: {
        versions: [
          ["当前版本", "v2026.4.0"],
          ["最新版本", "v2026.4.0"],
        ],
        badge: "已是最新版本",
        update: null,
        feedback: [["success", "更新成功！当前版本：v2026.4.0"]],
      },
    },
    {
      name: "velmarin's own update works: npm is not run; a version it cannot tell shows as unknown",
      commands: { "--version": { exit: 1, stderr: "cannot read the package's version\n" } },
      calls: ["velmarin update", "velmarin --version"],
      shown: {
        versions: [
          ["当前版本", "vunknown"],
          ["最新版本", "v2026.4.0"],
        ],
        badge: "已是最新版本",
        update: null,
        feedback: [["success", "更新成功！当前版本：vunknown"]],
      },
    },
    {
      name: "npm fails too: both error outputs, the token masked, the update still offered",
      commands: {
        update: { exit: 1, stderr: `Error: the registry refused token ${TOKEN}\n` },
        "npm install": { exit: 1, stderr: `npm error code E401\nnpm error Unable to authenticate with ${TOKEN}\n` },
      },
      calls: ["velmarin update", "npm install -g velmarin@latest"],
      shown: {
        versions: [
          ["当前版本", "v2026.3.1"],
          ["最新版本", "v2026.4.0"],
        ],
        badge: "有新版本可用",
        update: ["更新到 v2026.4.0", false],
        feedback: [
          [
            "error",
            "Update failed: Error: the registry refused token ********\n\n" +
              "npm fallback: npm error code E401\nnpm error Unable to authenticate with ********\n",
          ],
        ],
      },
    },
  ];
  for (const update of updates) {
    await t.test(update.name, async (t) => {
      const machine = await installedMachine({ commands: { ...UPDATE_DUE, ...update.commands } });
      const session = await openOn(t, machine);
      await waitForDashboard(session);
      const before = await fakeCallLines(machine.box);

      await clickLabelled(session, ".dashboard-btn-update", "更新到 v2026.4.0");
      const shown = await waitForScreen(session, (s) => s.feedback.length > 0 && !s.busy, "the update's result");
      const { versions, badge, feedback } = shown;
      assert.deepEqual({ versions, badge, update: shown.update, feedback }, update.shown);
      assert.equal(shown.token, false);
      assert.deepEqual(await callsSince(machine.box, before), update.calls);
    });
  }
});

test("diagnostics and repair show their reports, one block each", async (t) => {
  const repairSteps = [
    "velmarin config set gateway.mode local",
    "velmarin gateway stop",
    "velmarin gateway uninstall",
    "velmarin gateway install",
  ];
  const runs = [
    {
      name: "checks and steps that fail",
      commands: {
        doctor: {
          exit: 1,
          stdout: `Velmarin doctor\n[FAIL] gateway token ${TOKEN} was refused\n[WARN] no model provider set\n2 problems found.\n`,
          stderr: "doctor: 2 problems\n",
        },
        "config set": { exit: 1, stderr: "the settings file is read-only\n" },
        "gateway stop": { exit: 1, stderr: "no gateway is running\n" },
        "gateway uninstall": { exit: 1, stderr: "no service installed\n" },
        "gateway install": { exit: 1, stderr: "  the service manager refused the unit\n" },
      },
      outputs: [
        "Velmarin doctor\n[FAIL] gateway token ******** was refused\n[WARN] no model provider set\n2 problems found.\n",
        "[FAIL] Failed to set gateway.mode\n[OK] Stopped existing service\n[WARN] No existing service to uninstall\n" +
          "[FAIL] Failed to install service: the service manager refused the unit\n" +
          "[OK] Data directory found (permissions unchanged)",
      ],
    },
    {
      name: "every step passes, no data folder: four lines",
      prepare: (machine) => rm(machine.folders.data, { recursive: true }),
      outputs: [
        "Velmarin doctor\nAll checks passed.\n",
        "[OK] Set gateway.mode=local\n[OK] Stopped existing service\n[OK] Uninstalled old service\n" +
          "[OK] Installed gateway service",
      ],
    },
    {
      name: "Velmarin removed behind the dashboard's back: the error text in each block, nothing run",
      meanwhile: (machine) => machine.withoutVelmarin(),
      outputs: ["velmarin is not installed or not in PATH", "velmarin is not installed or not in PATH"],
      calls: [],
    },
  ];
  for (const run of runs) {
    await t.test(run.name, async (t) => {
      const machine = await installedMachine({ commands: run.commands });
      await run.prepare?.(machine);
      const session = await openOn(t, machine);
      await waitForDashboard(session);
      await run.meanwhile?.(machine);
      const before = await fakeCallLines(machine.box);

      await clickLabelled(session, ".dashboard-btn-half", "运行诊断");
      await waitForScreen(session, (s) => s.outputs.length === 1 && !s.busy, "the doctor's report");
      await clickLabelled(session, ".dashboard-btn-half", "一键修复");
      const shown = await waitForScreen(session, (s) => s.outputs.length === 2 && !s.busy, "the repair's report");
      assert.deepEqual(shown.outputs, run.outputs);
      assert.equal(shown.token, false);
      assert.deepEqual(await callsSince(machine.box, before), run.calls ?? ["velmarin doctor", ...repairSteps]);
    });
  }
});

test("back from a reconfiguration the dashboard shows what the user left: the gateway stopped, the update done", async (t) => {
  const machine = await installedMachine({ commands: { ...UPDATE_DUE, "--version": { stdout: "2026.4.0\n" } } });
  await machine.startGateway();
  const session = await openOn(t, machine);
  await waitForScreen(session, (s) => s.banner === "running" && s.update !== null, "the running dashboard");

  await clickLabelled(session, ".dashboard-btn-half", "停止网关");
  await waitForScreen(session, (s) => s.banner === "stopped" && !s.busy, "the stopped gateway");
  await clickLabelled(session, ".dashboard-btn-update", "更新到 v2026.4.0");
  await waitForScreen(session, (s) => s.feedback.some(([kind]) => kind === "success") && !s.busy, "the update");
  assert.equal(await machine.gatewayAnswers(), false);

  await clickLabelled(session, ".dashboard-btn-secondary", "重新配置 API");
  await session.waitFor(
    async () => ((await texts(session, ".apiconfig-btn-primary"))[0] === "保存并返回" ? true : undefined),
    { what: "the reconfiguration's save button" },
  );
  await click(session, ".apiconfig-btn-primary");
  const shown = await waitForDashboard(session);
  const { banner, versions, badge, update, feedback } = shown;
  assert.deepEqual(
    { banner, versions, badge, update, feedback },
    {
      banner: "stopped",
      versions: [
        ["当前版本", "v2026.4.0"],
        ["最新版本", "v2026.4.0"],
      ],
      badge: "已是最新版本",
      update: null,
      // A new showing: the results of the last one are gone.
      feedback: [],
    },
  );
});

const EVERY_FOLDER = ["package", "command", "data", "node", "npmCache", "git", "outside", "outsideWorkspace"];

/** The presence of every folder, with `gone` absent. */
const presentBut = (gone) => Object.fromEntries(EVERY_FOLDER.map((name) => [name, !gone.includes(name)]));

test("reinstall goes back to the wizard's first step and removes nothing", async (t) => {
  const machine = await installedMachine();
  const session = await openOn(t, machine);
  await waitForDashboard(session);
  const pathBefore = await machine.userPath();

  // Cancel leaves things as they were.
  await clickLabelled(session, ".dashboard-actions .dashboard-btn-danger", "重新安装");
  await session.waitForText(".dashboard-confirm-text", "确定要重新安装吗？这将清除当前安装");
  await click(session, ".dashboard-confirm-actions .dashboard-btn-secondary");
  let shown = await waitForScreen(session, (s) => s.dialog === null, "the dialog to close");
  assert.equal(shown.path, "/dashboard");
  // A click right after a dialog closes would count as the rest of a double click.
  await session.executeAsync("setTimeout(arguments[0], 1000)");

  await clickLabelled(session, ".dashboard-actions .dashboard-btn-danger", "重新安装");
  await session.waitForText(".dashboard-confirm-text", "确定要重新安装吗？这将清除当前安装");
  await clickLabelled(session, ".dashboard-confirm-actions .dashboard-btn-danger", "重新安装");
  shown = await waitForScreen(session, (s) => s.welcome === WELCOME, "the welcome screen");
  assert.deepEqual([shown.path, shown.history, shown.steps[0]], ["/", 1, "active"]);

  // The wizard runs afresh: its checks run again and find the Node.js still in place. The first
  // click on the new screen waits out the double-click time that the confirmation's click began.
  await session.executeAsync("setTimeout(arguments[0], 1000)");
  await click(session, ".welcome-start-btn");
  await waitForChecksToSettle(session);
  assert.deepEqual(await machine.present(EVERY_FOLDER), presentBut([]));
  assert.deepEqual(await machine.userPath(), pathBefore);
  const calls = await fakeCallLines(machine.box);
  assert.deepEqual(
    calls.filter((call) => /uninstall|gateway stop/.test(call)),
    [],
    "no command removed or stopped anything",
  );
});

/** Records every result line the dashboard draws, with the Uninstall button's state beside it. */
function recordFeedback(session) {
  return session.execute(`
    window.__feedbackSeen = [];
    const note = () => {
      const button = [...document.querySelectorAll(".dashboard-actions .dashboard-btn-danger")].pop();
      for (const line of document.querySelectorAll(".dashboard-feedback")) {
        const entry = JSON.stringify([line.className.replace(/^.*dashboard-feedback-/, ""), line.textContent, button?.disabled ?? null]);
        if (!window.__feedbackSeen.includes(entry)) window.__feedbackSeen.push(entry);
      }
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  `);
}

const feedbackSeen = async (session) =>
  (await session.execute("return window.__feedbackSeen")).map((entry) => JSON.parse(entry));

const OPTION = { velmarin: 0, node: 1, git: 2 };

test("uninstall: each choice removes what it names, reports, and hands over to the wizard", async (t) => {
  const VELMARIN_STEPS = ["velmarin gateway stop", "npm uninstall -g velmarin"];
  const cases = [
    {
      name: "Velmarin alone, the dialog's preset",
      toggle: [],
      ticked: [true, false, false],
      gone: ["package", "command", "data"],
      // npm's commands folder lies in the portable Node.js, which stays.
      userPath: ["ownTools", "nodeBin", "gitCmd"],
      calls: VELMARIN_STEPS,
      gatewayAfter: false,
      installedAfter: false,
    },
    {
      name: "Velmarin and Node.js",
      toggle: ["node"],
      ticked: [true, true, false],
      gone: ["package", "command", "data", "node", "npmCache"],
      userPath: ["ownTools", "gitCmd"],
      calls: VELMARIN_STEPS,
      gatewayAfter: false,
      installedAfter: false,
    },
    {
      name: "all three",
      toggle: ["node", "git"],
      ticked: [true, true, true],
      gone: ["package", "command", "data", "node", "npmCache", "git"],
      userPath: ["ownTools"],
      calls: VELMARIN_STEPS,
      gatewayAfter: false,
      installedAfter: false,
    },
    {
      name: "Git alone leaves Velmarin and its gateway alone",
      toggle: ["velmarin", "git"],
      ticked: [false, false, true],
      gone: ["git"],
      userPath: ["ownTools", "nodeBin"],
      calls: [],
      gatewayAfter: true,
      installedAfter: true,
    },
    {
      name: "npm cannot remove the package: a warning and the report, no hand-over",
      commands: { "npm uninstall": { exit: 1, stderr: "npm error code EACCES\nnpm error permission denied\n" } },
      toggle: [],
      ticked: [true, false, false],
      gone: ["data"],
      userPath: ["ownTools", "nodeBin", "gitCmd"],
      // The status is read once more after it: the gateway went with the uninstall's stop.
      calls: [...VELMARIN_STEPS, STATUS_LIST, STATUS_VIEW],
      gatewayAfter: false,
      bannerAfter: "stopped",
      warning:
        "Velmarin package uninstall attempted (may have warnings).\nVelmarin config directory removed.\n\n" +
        "Warnings:\nnpm uninstall velmarin warning: npm error code EACCES\nnpm error permission denied",
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const machine = await installedMachine({ commands: c.commands });
      await machine.startGateway();
      const session = await openOn(t, machine);
      await waitForDashboard(session);
      const before = await fakeCallLines(machine.box);

      await clickLabelled(session, ".dashboard-actions .dashboard-btn-danger", "卸载");
      await session.waitForText(".dashboard-confirm-text", "请选择要卸载的组件（勾选后操作不可撤销）：");
      const options = await session.findElements(".dashboard-uninstall-option");
      for (const name of c.toggle) await options[OPTION[name]].click();
      const ticked = await session.execute(
        "return [...document.querySelectorAll('.dashboard-uninstall-option input')].map((box) => box.checked)",
      );
      assert.deepEqual(ticked, c.ticked);
      await recordFeedback(session);
      await clickLabelled(session, ".dashboard-confirm-actions .dashboard-btn-danger", "卸载");

      if (c.warning === undefined) {
        // The result shows while the button stays pressed-out, then the wizard takes over.
        const shown = await waitForScreen(session, (s) => s.welcome === WELCOME, "the hand-over to the welcome screen");
        assert.deepEqual([shown.path, shown.history, shown.steps[0]], ["/", 1, "active"]);
        assert.deepEqual(await feedbackSeen(session), [["success", "卸载完成", true]]);
      } else {
        let shown = await waitForScreen(session, (s) => s.feedback.length > 0 && !s.busy, "the uninstall's result");
        assert.deepEqual(shown.feedback, [["warning", "卸载已结束，但有警告，详见下方报告"]]);
        assert.deepEqual(shown.outputs, [c.warning]);
        assert.deepEqual(shown.uninstall, ["卸载", false]);
        // Past the time a hand-over would have taken (a page timer due later than it), still here.
        const path = await session.executeAsync("const done = arguments[0]; setTimeout(() => done(location.pathname), 2000);");
        assert.equal(path, "/dashboard");
        shown = await screen(session);
        assert.equal(shown.token, false);
        assert.equal(shown.banner, c.bannerAfter);
      }

      assert.deepEqual(withStatusReadsInOneOrder(await callsSince(machine.box, before)), withStatusReadsInOneOrder(c.calls));
      assert.deepEqual(await machine.present(EVERY_FOLDER), presentBut(c.gone));
      assert.deepEqual(await machine.userPath(), c.userPath.map((name) => machine.folders[name]));
      assert.equal(await machine.gatewayAnswers(), c.gatewayAfter);
      if (c.installedAfter !== undefined) {
        const status = await invokeInPage(session, "check_velmarin_status", {});
        assert.equal(status.value?.installed, c.installedAfter, JSON.stringify(status));
      }
    });
  }
});
