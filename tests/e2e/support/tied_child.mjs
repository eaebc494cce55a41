// Children of a test that end with the test process, however it ends (a crash, SIGKILL): an X
// server, a WebDriver or a fixture server left running would hold the test runner's output and
// keep it waiting. Each starts through tests/fixtures/end_with_parent.py, which asks the kernel
// for a parent-death signal and then becomes the program, so its process id is the program's.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { repoRoot } from "./paths.mjs";

const END_WITH_PARENT = path.join(repoRoot, "tests", "fixtures", "end_with_parent.py");
// By its absolute path: a test may hand the child an environment whose PATH lacks it.
const PYTHON = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

/** As child_process.spawn, for a child that must not outlive this process. */
export function spawnTied(command, args = [], options = {}) {
  // The child keeps the descriptors its stdio option hands it, and no others.
  const keep = Array.isArray(options.stdio) ? Math.max(options.stdio.length, 3) : 3;
  return spawn(PYTHON, [END_WITH_PARENT, String(process.pid), String(keep), command, ...args], options);
}
