import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFile, stat } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { useDisplay } from "./support/fixture.mjs";
import { prepareInstallMachine } from "./support/install_machine.mjs";
import { click, texts, waitForPrimary, waitForRoute } from "./support/page.mjs";
import { settledChecks, waitForMeasuredMirrors, waitForScreen } from "./support/wizard_steps.mjs";

const display = useDisplay();

const KEY = "sk-e2e-fresh-7c21d9";

/** Waits for the dashboard with the running banner (a launch hands over to it after a moment). */
async function waitForRunningDashboard(session) {
  await waitForRoute(session, "/dashboard", { timeoutMs: 120000 });
  await session.waitFor(
    async () => ((await texts(session, ".dashboard-running-banner")).length === 1 ? true : undefined),
    { what: "the running banner", timeoutMs: 60000 },
  );
}

test("a fresh machine goes from welcome to a running gateway on the dashboard", async (t) => {
  const machine = await prepareInstallMachine(t);
  const { sandbox, gatewayPort } = machine;
  const app = await machine.open(display);
  const { session } = app;

  // Welcome, then the checks: no Node.js and no npm anywhere on this machine.
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  await click(session, ".welcome-start-btn");
  const checks = await settledChecks(session);
  const statuses = Object.fromEntries(Object.entries(checks).map(([id, [status]]) => [id, status]));
  assert.deepEqual(
    statuses,
    { os: "passed", node: "failed", npm: "failed", git: "passed", network: "passed", disk: "passed" },
  );
  await waitForPrimary(session, ".envcheck-btn-primary", "下一步");
  await click(session, ".envcheck-btn-primary");

  // Node.js from the loopback mirror: the real archive, checked against its digest and unpacked.
  await waitForScreen(session, "/node-install", ".nodeinstall-header h1", "安装 Node.js");
  await waitForMeasuredMirrors(session, "nodeinstall");
  await waitForPrimary(session, ".nodeinstall-btn-primary", "安装 Node.js");
  await click(session, ".nodeinstall-btn-primary");
  // A successful install moves on by itself once the new node and npm answer.
  await waitForScreen(session, "/velmarin-install", ".vlinstall-header h1", "安装 Velmarin", { timeoutMs: 180000 });
  const nodeBin = path.join(sandbox.dirs.data, "Programs", "nodejs", "bin");
  const { stdout: nodeVersion } = await promisify(execFile)(path.join(nodeBin, "node"), ["--version"]);
  assert.equal(nodeVersion, "v22.22.0\n");

  // Velmarin with the real npm just installed, from the registry the speed test picked.
  assert.deepEqual(await texts(session, ".vlinstall-npm-error"), []);
  await waitForMeasuredMirrors(session, "vlinstall");
  await waitForPrimary(session, ".vlinstall-btn-primary", "安装 Velmarin");
  const [picked] = await texts(session, ".vlinstall-mirror.selected .vlinstall-mirror-url");
  await click(session, ".vlinstall-btn-primary");
  await waitForScreen(session, "/api-config", ".apiconfig-header h1", "配置 AI 模型", { timeoutMs: 180000 });
  const installed = path.join(sandbox.dirs.data, "Programs", "nodejs", "lib", "node_modules", "velmarin", "package.json");
  assert.equal(JSON.parse(await readFile(installed, "utf8")).version, "1.4.2");
  // npm asked the picked registry for the package and took the tarball from there.
  const packageRequests = (await machine.requests()).filter((r) => r.path.startsWith("/npm/")).map((r) => r.path);
  const pickedPath = new URL(picked).pathname;
  assert.ok(packageRequests.includes(`${pickedPath}velmarin`), packageRequests.join("\n"));
  assert.ok(packageRequests.includes(`${pickedPath}velmarin/-/velmarin-1.4.2.tgz`), packageRequests.join("\n"));

  // A preset, a key and the loopback endpoint: the connection test reaches it with the key.
  await click(session, ".apiconfig-provider[data-provider='deepseek']");
  // The preset fills in its own address and model; the address is replaced by the loopback one.
  const replaceText = async (css, text) => {
    const { id } = await session.findElement(css);
    await session.command("POST", `/element/${id}/clear`, {});
    await session.command("POST", `/element/${id}/value`, { text });
  };
  assert.deepEqual(
    await session.execute("return ['#apiconfig-url', '#apiconfig-model'].map((css) => document.querySelector(css).value);"),
    ["https://api.deepseek.com/v1", "deepseek-chat"],
  );
  await replaceText("#apiconfig-key", KEY);
  const endpoint = machine.chatBase("model");
  await replaceText("#apiconfig-url", endpoint);
  await click(session, ".apiconfig-test-btn");
  const result = await session.waitFor(
    async () => (await texts(session, ".apiconfig-test-result:not(.testing)"))[0],
    { what: "the connection test's result", timeoutMs: 60000 },
  );
  assert.equal(result, "连接成功！API 可用");
  const chat = (await machine.requests()).filter((r) => r.path === "/chat/model/chat/completions");
  assert.equal(chat.length, 1);
  assert.equal(chat[0].headers.Authorization, `Bearer ${KEY}`);
  assert.equal(JSON.parse(chat[0].body).model, "deepseek-chat");

  // Saved: the provider is in the user's Velmarin settings, readable by the user alone.
  await waitForPrimary(session, ".apiconfig-btn-primary", "下一步");
  await click(session, ".apiconfig-btn-primary");
  await session.waitForText(".completion-title", "恭喜！Velmarin 已成功安装", { timeoutMs: 120000 });
  const settingsFile = path.join(sandbox.dirs.home, ".velmarin", "velmarin.json");
  const saved = JSON.parse(await readFile(settingsFile, "utf8"));
  assert.equal(saved.models.providers.deepseek.apiKey, KEY);
  assert.equal(saved.models.providers.deepseek.baseUrl, endpoint);
  assert.equal(saved.agents.defaults.model.primary, "deepseek/deepseek-chat");
  assert.equal((await stat(settingsFile)).mode & 0o777, 0o600);
  const [address, stored] = await session.execute("return [location.href, JSON.stringify(localStorage)];");
  assert.ok(!address.includes(KEY) && !stored.includes(KEY), `${address}\n${stored}`);
  assert.deepEqual(await texts(session, ".completion-summary-value"), ["v22.22.0", "1.4.2", "DeepSeek"]);

  // Launch: the installed package's gateway starts, the opener gets its address with the token
  // the gateway made, and the dashboard shows it running.
  await click(session, ".completion-btn-primary");
  await waitForRunningDashboard(session);
  const base = `http://127.0.0.1:${gatewayPort}`;
  assert.deepEqual(await texts(session, ".dashboard-running-url"), [`${base}/`]);
  const { token } = JSON.parse(await readFile(settingsFile, "utf8")).gateway.auth;
  assert.match(token, /^[0-9a-f]{32}$/);
  assert.deepEqual(await sandbox.openedUrls(), [`${base}/#token=${token}`]);
  const page = await session.execute("return document.documentElement.outerHTML + location.href + JSON.stringify(localStorage);");
  assert.ok(!page.includes(token) && !page.includes(KEY));
  // The gateway answers, and the provider saved before it started is still in the settings.
  assert.equal((await fetch(base)).status, 200);
  assert.equal(JSON.parse(await readFile(settingsFile, "utf8")).models.providers.deepseek.apiKey, KEY);

  // Nor does the program's own output hold either secret.
  const output = app.driverLog();
  assert.ok(!output.includes(KEY) && !output.includes(token), output);

  // The next login's PATH holds the new Node.js folder, where npm put Velmarin's command too.
  const userPath = await readFile(path.join(sandbox.dirs.config, "environment.d", "60-velmarinx.conf"), "utf8");
  assert.equal(userPath.trim(), `PATH=${nodeBin}:\${PATH}`);
  // Started again before that login, with the same PATH and so still no Node.js on it: the
  // program finds what it installed and opens on the dashboard, the gateway still running.
  await app.close();
  const again = (await machine.open(display)).session;
  await waitForRunningDashboard(again);
  assert.equal((await texts(again, ".dashboard-version-value"))[0], "v1.4.2");
  assert.deepEqual(await texts(again, ".dashboard-running-url"), [`${base}/`]);
});
