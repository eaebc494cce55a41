// An install cut short, by the user closing the window or by the program being killed, is not
// taken for a finished one: the next start returns to that install and says why.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFile, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { useDisplay } from "./support/fixture.mjs";
import { prepareInstallMachine } from "./support/install_machine.mjs";
import { click, goTo, texts, waitForPrimary } from "./support/page.mjs";
import { keepScreenshotInBothLanguages } from "./support/screenshots.mjs";
import { settledChecks, waitForMeasuredMirrors, waitForScreen } from "./support/wizard_steps.mjs";

const display = useDisplay();
const closeWindow = path.join(import.meta.dirname, "support", "x11_window.py");

/** Asks the window to close as a window manager's close button does. */
function userCloses(env) {
  return promisify(execFile)("python3", [closeWindow, "close", "VelmarinX"], { env });
}

const markFile = (sandbox) => path.join(sandbox.dirs.data, "com.dorvel.velmarinx", "unfinished-install");

async function exists(file) {
  return stat(file).then(
    () => true,
    () => false,
  );
}

test("closing the window while npm installs Velmarin ends the program at once; the next start returns to that install", async (t) => {
  const machine = await prepareInstallMachine(t, { nodeOnPath: true });
  const { sandbox } = machine;
  // The package's install script runs on past the test: npm is cut off half-way, with the
  // velmarin command already linked.
  const record = path.join(sandbox.root, "install-script-ran.jsonl");
  await writeFile(machine.control, JSON.stringify({ installs: [{ delayMs: 10 * 60 * 1000 }], record }));
  const env = sandbox.env({ display: display.display });

  const first = await machine.open(display);
  const { session } = first;
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  await goTo(session, "/velmarin-install");
  await waitForMeasuredMirrors(session, "vlinstall");
  await waitForPrimary(session, ".vlinstall-btn-primary", "安装 Velmarin");

  await click(session, ".vlinstall-btn-primary");
  await session.waitFor(async () => ((await exists(record)) ? true : undefined), {
    what: "the package's install script to run",
    timeoutMs: 180000,
  });
  assert.equal(await readFile(markFile(sandbox), "utf8"), "velmarin");
  assert.deepEqual(await texts(session, ".vlinstall-btn-primary"), ["正在安装 Velmarin..."]);

  // The window's close button, mid-install: nothing asks, the program ends with the install unanswered.
  await userCloses(env);
  assert.deepEqual(await first.exited(30000), [], "the program still ran after its window was closed");
  assert.equal(await readFile(markFile(sandbox), "utf8"), "velmarin");
  // What npm left would pass for an installed product.
  assert.ok(await exists(path.join(machine.nodeBin, "velmarin")), "npm had linked the command");

  const second = await machine.open(display);
  await waitForScreen(second.session, "/velmarin-install", ".vlinstall-header h1", "安装 Velmarin");
  assert.deepEqual(await texts(second.session, ".vlinstall-unfinished"), ["上次安装在完成前被中断，请重新安装。"]);
  assert.deepEqual(await texts(second.session, ".dashboard-running-banner"), []);
  await waitForMeasuredMirrors(second.session, "vlinstall");
  await keepScreenshotInBothLanguages(second.session, "velmarin-install-unfinished", (language) =>
    second.session.waitForText(
      ".vlinstall-unfinished",
      language === "en-US" ? "The last installation was interrupted before it finished. Please install again." : "上次安装在完成前被中断，请重新安装。",
    ),
  );
});

test("a Node.js install killed mid-download: the next start returns to it, the partial download removed", async (t) => {
  const slow = { aliyun: "slow", tencent: "slow", tsinghua: "slow", huawei: "slow" };
  const machine = await prepareInstallMachine(t, { nodeModes: slow });
  const { sandbox } = machine;
  const archive = path.join(sandbox.dirs.cache, "velmarinx", "tmp", "node-installer.tar.xz");

  const first = await machine.open(display);
  const { session } = first;
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  await click(session, ".welcome-start-btn");
  await settledChecks(session);
  await waitForPrimary(session, ".envcheck-btn-primary", "下一步");
  await click(session, ".envcheck-btn-primary");
  await waitForScreen(session, "/node-install", ".nodeinstall-header h1", "安装 Node.js");
  await waitForMeasuredMirrors(session, "nodeinstall");
  await waitForPrimary(session, ".nodeinstall-btn-primary", "安装 Node.js");
  await click(session, ".nodeinstall-btn-primary");
  await session.waitFor(async () => ((await stat(archive).catch(() => null))?.size > 0 ? true : undefined), {
    what: "part of the archive downloaded",
    timeoutMs: 60000,
  });
  assert.equal(await readFile(markFile(sandbox), "utf8"), "node");

  // Killed, as a crash or a shutdown ends it: no question, no clean-up of its own.
  for (const pid of first.programPids) process.kill(pid, "SIGKILL");
  assert.deepEqual(await first.exited(10000), []);
  assert.ok(await exists(archive));

  const second = await machine.open(display);
  await waitForScreen(second.session, "/node-install", ".nodeinstall-header h1", "安装 Node.js");
  assert.deepEqual(await texts(second.session, ".nodeinstall-unfinished"), ["上次安装在完成前被中断，请重新安装。"]);
  await waitForPrimary(second.session, ".nodeinstall-btn-primary", "安装 Node.js");
  assert.equal(await exists(archive), false, "the partial download is still there");
});
