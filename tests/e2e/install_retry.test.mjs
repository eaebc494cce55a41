import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { useDisplay } from "./support/fixture.mjs";
import { prepareInstallMachine } from "./support/install_machine.mjs";
import { click, goTo, switchLanguage, texts, waitForPrimary, waitUntilInSight } from "./support/page.mjs";
import { settledChecks, waitForMeasuredMirrors, waitForScreen } from "./support/wizard_steps.mjs";

const display = useDisplay();

// The registry behind the first row closes the connection on the package's first three requests:
// one for each of the install's three attempts, so the whole install fails once.
const FLAKY = "drop-3";

test("with Node.js already present, a Velmarin install that fails on a flaky registry succeeds on Retry", async (t) => {
  const machine = await prepareInstallMachine(t, { nodeOnPath: true, npmModes: [FLAKY, "good-b", "good-c", "good-d"] });
  const { session } = await machine.open(display);

  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  await switchLanguage(session);
  await session.waitForText(".welcome-subtitle", "Velmarin One-Click Installer");
  await click(session, ".welcome-start-btn");

  // The user's own Node.js 22 and its npm pass; Next skips the Node.js screen.
  const checks = await settledChecks(session);
  assert.equal(checks.node[0], "passed", JSON.stringify(checks));
  assert.match(checks.node[1], /22\.22\.0/, JSON.stringify(checks));
  assert.equal(checks.npm[0], "passed", JSON.stringify(checks));
  assert.deepEqual(await texts(session, ".envcheck-summary h3"), ["All checks passed"], JSON.stringify(checks));
  await waitForPrimary(session, ".envcheck-btn-primary", "Next");
  await click(session, ".envcheck-btn-primary");
  await waitForScreen(session, "/velmarin-install", ".vlinstall-header h1", "Install Velmarin");

  // The Node.js screen, when visited, offers to go on without installing anything.
  await goTo(session, "/node-install");
  await session.waitForText(".nodeinstall-skip-text", "Detected Node.js v22.22.0, skipping installation");
  assert.deepEqual(await texts(session, ".nodeinstall-mirror"), []);
  await waitForPrimary(session, ".nodeinstall-btn-primary", "Next");
  await click(session, ".nodeinstall-btn-primary");
  await waitForScreen(session, "/velmarin-install", ".vlinstall-header h1", "Install Velmarin");

  // The flaky registry is chosen once the speed test has measured every row.
  await waitForMeasuredMirrors(session, "vlinstall");
  const flaky = machine.registry(FLAKY);
  assert.equal((await texts(session, ".vlinstall-mirror-url"))[0], flaky);
  await (await session.findElements(".vlinstall-mirror"))[0].click();
  await waitForPrimary(session, ".vlinstall-btn-primary", "Install Velmarin");
  await click(session, ".vlinstall-btn-primary");

  // All three attempts fail: each with its hint, then the failure's own line, and Retry.
  await waitForPrimary(session, ".vlinstall-btn-primary", "Retry", { timeoutMs: 180000 });
  const lines = await texts(session, ".vlinstall-log-entry");
  const errors = await texts(session, ".vlinstall-log-entry.error");
  assert.equal(errors.length, 1, lines.join("\n"));
  assert.ok(
    errors[0].startsWith(`Failed to install velmarin after 3 attempts: `) && errors[0].includes(`${flaky}velmarin`),
    errors[0],
  );
  assert.equal(lines.at(-1), errors[0]);
  // The log grew below the window's edge as the attempts ran: its newest line is in sight.
  await waitUntilInSight(session, ".vlinstall-log-entry");
  const hint = "Hint: Network error. Check your internet connection or try a different mirror.";
  assert.equal(lines.filter((line) => line === hint).length, 3, lines.join("\n"));
  for (const attempt of [1, 2, 3]) {
    assert.ok(lines.some((line) => line.startsWith(`Install attempt ${attempt} failed: `)), lines.join("\n"));
  }
  assert.deepEqual(lines.filter((line) => /^Retry attempt \d\/3\.\.\.$/.test(line)), ["Retry attempt 2/3...", "Retry attempt 3/3..."]);
  const velmarinBin = path.join(machine.nodeBin, "velmarin");
  await assert.rejects(readFile(velmarinBin), { code: "ENOENT" });

  // Retry on the same registry, which now answers: the provider screen follows.
  await click(session, ".vlinstall-btn-primary");
  await waitForScreen(session, "/api-config", ".apiconfig-header h1", "Configure AI Model", { timeoutMs: 180000 });
  await readFile(velmarinBin);
  const asked = (await machine.requests()).filter((r) => r.path === `${new URL(flaky).pathname}velmarin`);
  // Three closed, one per attempt, then the Retry's (npm may ask once more for the whole document).
  assert.ok(asked.length >= 4, `${asked.length} requests of the package`);
});
