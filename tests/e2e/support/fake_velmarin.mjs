// A sandbox whose Velmarin is the fake command line: installed, with a gateway that starts,
// stops and answers as the tests' behaviour file says.
import { chmod, mkdir, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { freePort } from "./driver.mjs";
import { repoRoot } from "./paths.mjs";
import { createSandbox } from "./sandbox.mjs";
import { openAppIn } from "./sandboxed_app.mjs";

const FAKE_CLI = path.join(repoRoot, "tests", "fixtures", "fake_velmarin", "cli.mjs");
export const TOKEN = "e2e-gateway-token-5f3a";

/**
 * A sandbox whose PATH finds the fake Velmarin command line (and npm), whose gateway port is
 * a free one, and whose Velmarin settings hold an access token.
 */
export async function sandboxWithVelmarin() {
  const port = await freePort();
  // Pauses at half their length; a limit that the fake's Node.js children must finish within
  // keeps what a busy machine needs to start them (limitFloorMs, in milliseconds).
  const box = await createSandbox({ gatewayPort: port, timeScale: 0.5, limitFloorMs: 10000 });
  const bin = path.join(box.root, "fake-velmarin", "bin");
  const state = path.join(box.root, "fake-velmarin", "state");
  await mkdir(bin, { recursive: true });
  await mkdir(state, { recursive: true });
  await writeFile(path.join(state, "behaviour.json"), JSON.stringify({ port, lifetimeMs: 180000, ownerPid: process.pid }));
  for (const name of ["velmarin", "npm"]) {
    const file = path.join(bin, name);
    await writeFile(
      file,
      `#!${process.execPath}\nimport(${JSON.stringify(FAKE_CLI)}).then((m) => m.main(${JSON.stringify(name)}, ${JSON.stringify(state)}, process.argv.slice(2)));\n`,
    );
    await chmod(file, 0o755);
  }
  const settings = path.join(box.dirs.home, ".velmarin");
  await mkdir(settings, { recursive: true });
  await writeFile(path.join(settings, "velmarin.json"), JSON.stringify({ gateway: { auth: { token: TOKEN } } }));

  // Where the fake keeps its behaviour file and call log, and the folder on PATH with its programs.
  box.fakeState = state;
  box.fakeBin = bin;

  const env = box.env.bind(box);
  box.env = (options) => {
    const all = env(options);
    all.PATH = `${bin}:${all.PATH}`;
    return all;
  };
  // The fake's gateways outlive the window; they are ended with the test.
  box.stopGateways = async () => {
    const servers = await readdir(path.join(state, "servers")).catch(() => []);
    for (const pid of servers) {
      try {
        process.kill(Number(pid), "SIGKILL");
      } catch {
        // Already gone.
      }
    }
  };
  return { box, port };
}

/**
 * Opens the program on a sandbox of this module for one test. When the test ends the window
 * closes first, then the fake's gateways end and the sandbox goes.
 */
export function openWithVelmarin(t, display, box) {
  return openAppIn(t, display, box, () => box.stopGateways());
}
