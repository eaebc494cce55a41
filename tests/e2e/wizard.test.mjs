import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { openApp, useDisplay } from "./support/fixture.mjs";
import { click, goTo, switchLanguage, texts, waitForPrimary, waitUntilInSight } from "./support/page.mjs";
import { startNodeMirror } from "./support/mirror.mjs";
import { createSandbox } from "./support/sandbox.mjs";
import { keepScreenshot, keepScreenshotInBothLanguages } from "./support/screenshots.mjs";
import { waitForChecksToSettle } from "./support/wizard_steps.mjs";

const display = useDisplay();

test("welcome, checks, mirror choice and a Node.js install from the loopback mirror, failed once and retried", async (t) => {
  const sandbox = await createSandbox();
  const mirror = await startNodeMirror(path.join(sandbox.root, "mirror"));
  t.after(async () => {
    mirror.stop();
    await sandbox.remove();
  });
  // Every Node.js mirror the screen offers is on loopback, each at its own address (rows compare
  // by address); the second has no archive. The npm registries are loopback addresses as well.
  const node = (route) => `${mirror.origin}/node/${route}/`;
  await writeFile(
    sandbox.profileFile,
    JSON.stringify({
      openedUrlsFile: sandbox.openedUrlsFile,
      caFile: mirror.caFile,
      nodeArchiveSha256: mirror.sha256,
      endpoints: {
        "speedTestSite.aliyun": `${mirror.origin}/`,
        "nodeMirror.mirror.aliyun": node("good/aliyun"),
        "nodeMirror.mirror.tencent": node("missing"),
        "nodeMirror.mirror.tsinghua": node("good/tsinghua"),
        "nodeMirror.mirror.huawei": node("good/huawei"),
        // The npm registries too: the product screen measures and shows them, and nothing of
        // this run may reach a real registry.
        "npmMirror.mirror.npmmirror": `${mirror.origin}/npm/npmmirror/`,
        "npmMirror.mirror.tencent": `${mirror.origin}/npm/tencent/`,
        "npmMirror.mirror.huawei": `${mirror.origin}/npm/huawei/`,
        "npmMirror.mirror.official": `${mirror.origin}/npm/official/`,
      },
    }),
  );
  // Only the system's own tools: its Node.js, if any, is older than the product needs.
  const box = { ...sandbox, env: (options) => ({ ...sandbox.env(options), PATH: "/usr/bin:/bin" }) };
  const { session } = await openApp(t, display, { sandbox: box });

  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  // The version line shows the application's own version once the framework has answered.
  const version = await session.waitFor(async () => {
    const [line] = await texts(session, ".welcome-version");
    return line && line !== "v0.0.0" ? line : undefined;
  }, { what: "the version line" });
  assert.match(version, /^v\d+\.\d+\.\d+/);
  await click(session, ".welcome-start-btn");

  await waitForChecksToSettle(session);
  const nodeItem = await session.execute(
    "const i = document.querySelectorAll('.envcheck-item')[1]; return [i.className, i.querySelector('.envcheck-badge').textContent];",
  );
  assert.deepEqual(nodeItem, ["envcheck-item failed", "未通过"]);
  const passed = await texts(session, ".envcheck-item.passed .envcheck-name");
  assert.ok(passed.includes("操作系统") && passed.includes("磁盘空间"), passed.join(", "));
  // The rows' entrance has played before the picture is taken.
  await new Promise((resolve) => setTimeout(resolve, 700));
  await keepScreenshotInBothLanguages(session, "environment-checks");
  await waitForPrimary(session, ".envcheck-btn-primary", "下一步");
  await click(session, ".envcheck-btn-primary");

  // The mirrors load and the automatic speed test ends with a selection.
  await session.waitFor(
    async () => {
      const latencies = await texts(session, ".nodeinstall-mirror-latency");
      return latencies.length === 4 && latencies.every((label) => /^\d+ms$/.test(label)) ? true : undefined;
    },
    { what: "every mirror measured" },
  );
  await session.waitForText(".nodeinstall-speedtest-btn", "测速");
  assert.deepEqual(await texts(session, ".nodeinstall-mirror-name"), ["阿里云", "腾讯云", "清华大学", "华为云"]);
  assert.equal((await texts(session, ".nodeinstall-mirror.selected")).length, 1);
  assert.equal((await texts(session, ".nodeinstall-mirror-badge")).length, 1);
  await keepScreenshotInBothLanguages(session, "node-install");

  // Record every progress text the screen shows while the installs run, and, a moment after
  // each new log line, whether the newest line is in sight in the 800 x 600 window.
  await session.execute(`
    window.__progressSeen = [];
    window.__newestLineInSight = [];
    const inSight = (element) => {
      const box = element.getBoundingClientRect();
      const column = document.querySelector(".nodeinstall-content")?.getBoundingClientRect();
      return column !== undefined && box.top >= column.top - 1 && box.bottom <= column.bottom + 1 && box.bottom <= innerHeight;
    };
    let lines = 0;
    new MutationObserver(() => {
      const percent = document.querySelector(".nodeinstall-progress-percent");
      if (percent) window.__progressSeen.push(percent.textContent);
      const entries = document.querySelectorAll(".nodeinstall-log-entry");
      if (entries.length > lines && document.querySelector(".nodeinstall-progress")) {
        const newest = entries[entries.length - 1];
        setTimeout(() => {
          if (newest.isConnected && newest === [...document.querySelectorAll(".nodeinstall-log-entry")].at(-1))
            window.__newestLineInSight.push(inSight(newest));
        }, 100);
      }
      lines = entries.length;
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  `);

  // The mirror without the archive fails; the log shows why, and Retry is offered.
  const rows = await session.findElements(".nodeinstall-mirror");
  await rows[1].click();
  await click(session, ".nodeinstall-btn-primary");
  await session.waitFor(async () => ((await texts(session, ".nodeinstall-log-entry.error")).length === 1 ? true : undefined), {
    what: "the failed install's error line",
    timeoutMs: 60000,
  });
  await waitForPrimary(session, ".nodeinstall-btn-primary", "重试");
  await waitUntilInSight(session, ".nodeinstall-log-entry.error");
  await keepScreenshotInBothLanguages(session, "node-install-failed", (language) =>
    waitForPrimary(session, ".nodeinstall-btn-primary", language === "en-US" ? "Retry" : "重试"),
  );

  // Switch to English for the rest: the screen's own texts follow, the native lines do not.
  await switchLanguage(session);
  await waitForPrimary(session, ".nodeinstall-btn-primary", "Retry");
  await rows[0].click();
  await click(session, ".nodeinstall-btn-primary");

  await session.waitForText(".vlinstall-header h1", "Install Velmarin", { timeoutMs: 120000 });
  assert.equal(new URL(await session.url()).pathname, "/velmarin-install");
  const seen = await session.execute("return window.__progressSeen");
  assert.ok(seen.length > 0 && seen.every((text) => /^\d+%$/.test(text)), `progress seen: ${seen.join(", ")}`);
  const newestInSight = await session.execute("return window.__newestLineInSight");
  assert.ok(newestInSight.length > 0 && newestInSight.every(Boolean), `newest line in sight: ${newestInSight.join(", ")}`);
  assert.deepEqual(await texts(session, ".step-indicator__label--active"), ["Install Velmarin"]);
  // The installed tools answer, so npm is there and no npm error shows.
  await session.waitForText(".vlinstall-speedtest-btn", "Test Speed");
  assert.deepEqual(await texts(session, ".vlinstall-npm-error"), []);
  await keepScreenshotInBothLanguages(session, "velmarin-install");

  // Back on the Node.js screen the whole log of both attempts is kept, and Next is offered.
  await click(session, ".vlinstall-btn-secondary");
  await waitForPrimary(session, ".nodeinstall-btn-primary", "Next");
  const levels = await session.execute(
    "return [...document.querySelectorAll('.nodeinstall-log-entry')].map((e) => e.classList[1]);",
  );
  assert.equal(levels.filter((level) => level === "error").length, 1);
  const lines = await texts(session, ".nodeinstall-log-entry");
  assert.equal(lines[0], "正在安装 Node.js...");
  assert.equal(lines.at(-1), "Node.js installed");
  // Lines of the native installer arrived between the screen's own.
  assert.ok(lines.length > 5, lines.join("\n"));
  await keepScreenshotInBothLanguages(session, "node-install-done", (language) =>
    waitForPrimary(session, ".nodeinstall-btn-primary", language === "en-US" ? "Next" : "下一步"),
  );
});

test("the provider screen keeps the key masked, and the completion screen shows a failed launch whole", async (t) => {
  const { session } = await openApp(t, display);
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");

  await goTo(session, "/api-config");
  await session.waitForText(".apiconfig-header h1", "配置 AI 模型");
  assert.equal((await texts(session, ".apiconfig-provider")).length, 9);
  await click(session, ".apiconfig-provider[data-provider='deepseek']");
  const key = await session.findElement("#apiconfig-key");
  await session.command("POST", `/element/${key.id}/value`, { text: "sk-e2e-secret" });
  const [type, value, address, stored] = await session.execute(
    "const k = document.querySelector('#apiconfig-key'); return [k.type, k.value, location.href, JSON.stringify(localStorage)];",
  );
  assert.deepEqual([type, value], ["password", "sk-e2e-secret"]);
  assert.ok(!address.includes("sk-e2e") && !stored.includes("sk-e2e"));
  await new Promise((resolve) => setTimeout(resolve, 600));
  await keepScreenshot(session, "provider");
  await switchLanguage(session);
  await session.waitForText(".apiconfig-header h1", "Configure AI Model");
  await keepScreenshot(session, "provider");

  // Skip keeps the chosen preset for the summary; no product is installed in this sandbox.
  await click(session, ".apiconfig-skip-link");
  await session.waitForText(".completion-title", "Congratulations! Velmarin is ready");
  assert.deepEqual(await texts(session, ".completion-summary-value"), ["Passed", "Not installed", "DeepSeek"]);
  await click(session, ".completion-btn-primary");
  const error = await session.waitFor(async () => (await texts(session, ".completion-launch-error"))[0], {
    what: "the launch error",
  });
  assert.equal(error, "velmarin is not installed or not in PATH");
  assert.deepEqual(await texts(session, ".completion-btn-secondary"), ["Ignore error, go to Dashboard", "View Tutorial"]);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const scrollTo = (where) => session.execute(`const s = document.querySelector(".completion-scroll"); s.scrollTop = ${where};`);
  await scrollTo("s.scrollHeight");
  await keepScreenshotInBothLanguages(session, "completion-launch-failed", async (language) => {
    await session.waitForText(".completion-title", language === "en-US" ? "Congratulations! Velmarin is ready" : "恭喜！Velmarin 已成功安装");
    await scrollTo("s.scrollHeight");
  });
  await scrollTo("0");
  await keepScreenshot(session, "completion");
  await switchLanguage(session);
  await session.waitForText(".completion-title", "恭喜！Velmarin 已成功安装");
  await keepScreenshot(session, "completion");
});
