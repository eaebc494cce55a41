import assert from "node:assert/strict";
import { test } from "node:test";
import { programPath } from "./support/paths.mjs";
import { createSandbox } from "./support/sandbox.mjs";
import { spawnTied } from "./support/tied_child.mjs";

test("without a display the program exits 101 with one line on standard error", async (t) => {
  const sandbox = await createSandbox();
  t.after(() => sandbox.remove());

  const env = sandbox.env(); // no DISPLAY, no WAYLAND_DISPLAY
  const child = spawnTied(programPath, [], { env, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (chunk) => (stdout += chunk));
  child.stderr.on("data", (chunk) => (stderr += chunk));
  // Only a guard against a window that opens anyway; the exit itself is not timed.
  const guard = setTimeout(() => child.kill("SIGKILL"), 60000);
  const [code, signal] = await new Promise((resolve) => child.once("exit", (...result) => resolve(result)));
  clearTimeout(guard);

  assert.equal(signal, null, `ended by ${signal}; stderr: ${stderr}`);
  assert.equal(code, 101, `stderr: ${stderr}`);
  assert.match(stderr, /^[^\n]+\n$/, `exactly one line: ${JSON.stringify(stderr)}`);
  assert.equal(stdout, "");
});
