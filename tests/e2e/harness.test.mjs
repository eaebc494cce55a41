// The harness's own promise: a test process that dies without cleaning up (a crash, SIGKILL)
// leaves no X server, WebDriver or fixture server running, and nothing holding its output, which
// the test runner reads to learn that it ended.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";
import { isRunning } from "./support/process_files.mjs";

const HELPER = path.join(import.meta.dirname, "support", "servers_until_killed.mjs");

async function waitUntil(condition, limitMs) {
  const deadline = Date.now() + limitMs;
  while (!(await condition())) {
    if (Date.now() > deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return true;
}

test("the servers a killed test process started end with it and free its output", async (t) => {
  const helper = spawn(process.execPath, [HELPER], { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  helper.stderr.on("data", (chunk) => (stderr += chunk));
  const outputClosed = new Promise((resolve) => {
    let open = 2;
    const closed = () => --open === 0 && resolve(true);
    helper.stdout.once("close", closed);
    helper.stderr.once("close", closed);
  });
  const pids = await new Promise((resolve, reject) => {
    createInterface({ input: helper.stdout }).once("line", (line) => resolve(JSON.parse(line)));
    helper.once("exit", (code, signal) => reject(new Error(`the helper ended (${code ?? signal}): ${stderr}`)));
  });
  t.after(() => {
    for (const pid of Object.values(pids)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // Gone, as it should be.
      }
    }
  });

  helper.kill("SIGKILL");
  for (const [name, pid] of Object.entries(pids)) {
    assert.ok(await waitUntil(async () => !(await isRunning(pid)), 10000), `${name} (${pid}) outlived the test process`);
  }
  const closedInTime = await Promise.race([outputClosed, new Promise((resolve) => setTimeout(resolve, 10000, false))]);
  assert.ok(closedInTime, "something still holds the killed test process's output");
});
