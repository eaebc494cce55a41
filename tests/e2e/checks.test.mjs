import assert from "node:assert/strict";
import { test } from "node:test";
import { releaseTools, writeTools } from "./support/fake_tools.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { click, clickLabelled, texts, waitForPrimary } from "./support/page.mjs";
import { openAppIn, sandboxWithTools } from "./support/sandboxed_app.mjs";
import { waitForChecksToSettle } from "./support/wizard_steps.mjs";

const display = useDisplay();

// Nothing listens on the discard port here: a connection to it is refused at once.
const REFUSED = "https://127.0.0.1:9/";
const GIT = { version: "git version 2.47.1" };
const NPM = { version: "10.9.2" };

/**
 * A sandbox whose only tools are `tools` (fake_tools.mjs) and whose network check asks the
 * fixture server's dynamic answer "network" (or `network`, an address), the check's limit scaled
 * down so that a stalled mirror is given up on soon.
 */
async function openChecks(t, { tools, answers = {}, network }) {
  const { box, server } = await sandboxWithTools({
    tools,
    answers,
    endpoints: (server) => ({ "speedTestSite.aliyun": network ?? server.dynamic("network") }),
    profile: { timeScale: 0.4 },
  });
  // A hanging probe is let go of first, so that nothing of the run outlives the window.
  const { session } = await openAppIn(t, display, box, () => releaseTools(box.toolsDir));
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  await click(session, ".welcome-start-btn");
  return { session, server, toolsDir: box.toolsDir };
}

/** Each item as the screen shows it once the run has settled, and the summary below them. */
async function settledChecks(session) {
  await waitForChecksToSettle(session);
  return session.execute(`
    const items = [...document.querySelectorAll(".envcheck-item")].map((item) => [
      item.dataset.check,
      item.classList[1],
      item.querySelector(".envcheck-detail")?.textContent ?? "",
      item.querySelector(".envcheck-badge").textContent,
    ]);
    const summary = document.querySelector(".envcheck-summary");
    return {
      items: Object.fromEntries(items.map(([id, ...shown]) => [id, shown])),
      summary: [summary.classList[1], summary.querySelector("h3").textContent],
      stats: [...summary.querySelectorAll(".envcheck-stat")].map((stat) => stat.textContent),
      networkWarning: summary.querySelector(".envcheck-network-warning")?.textContent ?? null,
    };
  `);
}

/** Next, and the route it leads to. */
async function next(session) {
  await waitForPrimary(session, ".envcheck-btn-primary", "下一步");
  await click(session, ".envcheck-btn-primary");
  return session.waitFor(
    async () => {
      const route = new URL(await session.url()).pathname;
      return route === "/env-check" ? undefined : route;
    },
    { what: "the next step" },
  );
}

const NOT_INSTALLED = ["failed", "Node.js is not installed", "未通过"];
const NETWORK_WARNING = "网络检测失败，但不影响继续操作";

// Each row: the machine, what every item then shows, the summary, and where Next leads.
const SANDBOXES = [
  {
    name: "no Node.js, npm or Git, the mirror refuses the connection",
    tools: {},
    network: REFUSED,
    items: {
      node: NOT_INSTALLED,
      npm: ["failed", "Neither npm nor pnpm is installed", "未通过"],
      git: ["warning", "Git is not installed (required by some npm packages)", "警告"],
      network: ["failed", /^Network check failed: .*\bconnect\b/, "未通过"],
    },
    summary: ["has-issues", "存在失败项，部分功能可能受影响"],
    stats: ["2 项通过", "1 项警告", "3 项失败"],
    networkWarning: NETWORK_WARNING,
    leadsTo: "/node-install",
  },
  {
    name: "Node.js answers nothing, the mirror answers 404",
    tools: { node: { hang: true }, npm: NPM, git: GIT },
    answers: { network: { status: 404 } },
    items: {
      // The screen's own limit: the probe has no limit of its own.
      node: ["warning", "检测超时", "警告"],
      npm: ["passed", "npm 10.9.2", "通过"],
      git: ["passed", "Git 2.47.1", "通过"],
      network: ["warning", /^Mirror returned HTTP 404 \(\d+ms\)$/, "警告"],
    },
    summary: ["has-issues", "部分检测项存在警告，但不影响继续"],
    stats: ["4 项通过", "2 项警告"],
    networkWarning: NETWORK_WARNING,
    // A Node.js that could not be asked is installed anew.
    leadsTo: "/node-install",
  },
];

for (const sandbox of SANDBOXES) {
  test(`checks: ${sandbox.name}`, async (t) => {
    const { session } = await openChecks(t, sandbox);
    const shown = await settledChecks(session);

    assert.deepEqual(shown.items.os.slice(0, 1), ["passed"]);
    assert.deepEqual(shown.items.disk.slice(0, 1), ["passed"]);
    for (const [id, [status, detail, badge]] of Object.entries(sandbox.items)) {
      const [shownStatus, shownDetail, shownBadge] = shown.items[id];
      assert.deepEqual([shownStatus, shownBadge], [status, badge], `${id}: ${shownDetail}`);
      if (detail instanceof RegExp) assert.match(shownDetail, detail, id);
      else assert.equal(shownDetail, detail, id);
    }
    assert.deepEqual(shown.summary, sandbox.summary);
    assert.deepEqual(shown.stats, sandbox.stats);
    assert.equal(shown.networkWarning, sandbox.networkWarning);
    // Re-check is offered once a run is complete; Next too, since nothing here blocks.
    assert.deepEqual(await texts(session, ".envcheck-actions-right .envcheck-btn-secondary"), ["重试"]);
    assert.equal(await next(session), sandbox.leadsTo);
  });
}

test("checks: an old Node.js and a stalled mirror fail; mended, a re-check passes them and skips the Node.js step", async (t) => {
  const { session, server, toolsDir } = await openChecks(t, {
    tools: { node: { version: "v22.15.1" }, npm: NPM, git: GIT },
    answers: { network: { stall: "head" } },
  });
  let shown = await settledChecks(session);
  assert.deepEqual(shown.items.node, ["failed", "Node.js v22.15.1 is too old (requires >= v22.16.0)", "未通过"]);
  assert.equal(shown.items.network[0], "failed");
  // Given up on at its own limit: a time-out, not a refusal.
  assert.match(shown.items.network[1], /^Network check failed: .*\btimed out\b/);
  assert.deepEqual(shown.summary, ["has-issues", "存在失败项，部分功能可能受影响"]);
  assert.deepEqual(shown.stats, ["4 项通过", "2 项失败"]);
  assert.equal(shown.networkWarning, NETWORK_WARNING);

  // The faults go: a new enough Node.js, a mirror that answers.
  await writeTools(toolsDir, { node: { version: "v22.16.0" } });
  await server.answer({ network: { status: 200 } });
  await clickLabelled(session, ".envcheck-actions-right .envcheck-btn-secondary", "重试");
  // The re-check starts from pending: the old summary goes until the new run settles.
  await session.waitFor(
    async () => ((await session.execute("return !document.querySelector('.envcheck-summary')")) ? true : undefined),
    { what: "the re-check to start" },
  );
  shown = await settledChecks(session);
  assert.deepEqual(shown.items.node, ["passed", "Node.js v22.16.0", "通过"]);
  assert.equal(shown.items.network[0], "passed");
  assert.match(shown.items.network[1], /^Network OK \(\d+ms\)$/);
  assert.deepEqual(
    Object.values(shown.items).map(([status]) => status),
    ["passed", "passed", "passed", "passed", "passed", "passed"],
  );
  assert.deepEqual(shown.summary, ["all-passed", "所有检测项均已通过"]);
  assert.deepEqual(shown.stats, ["6 项通过"]);
  assert.equal(shown.networkWarning, null);
  // A usable Node.js: the wizard goes straight to the product's install.
  assert.equal(await next(session), "/velmarin-install");
});
