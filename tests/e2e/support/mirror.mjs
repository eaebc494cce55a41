// A loopback Node.js download mirror for a test: the stand-in archive, built once per call, served
// over HTTPS by the fixture server with its own test CA.
import { spawn, execFile } from "node:child_process";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";
import { repoRoot } from "./paths.mjs";

const FIXTURES = path.join(repoRoot, "tests", "fixtures");

/**
 * Starts the mirror in `folder`. Resolves with its HTTPS origin, its plain HTTP one
 * (`plainOrigin`), its CA file, the archive's SHA-256 and `stop`.
 *
 * `real`: { file, sha256 } of another archive to serve (a real Node.js) instead of the stand-in.
 * `serverArgs`: more options of the fixture server, for routes of its other fixtures.
 */
export async function startNodeMirror(folder, { real, serverArgs = [] } = {}) {
  await mkdir(folder, { recursive: true });
  let archive = real?.file;
  let sha256 = real?.sha256;
  if (!real) {
    archive = path.join(folder, "node-v22.22.0-linux-x64.tar.xz");
    const { stdout } = await promisify(execFile)("python3", [path.join(FIXTURES, "node_archive.py"), archive]);
    sha256 = stdout.trim();
  }

  const server = spawn(
    "python3",
    [path.join(FIXTURES, "http_server.py"), "--tls-dir", path.join(folder, "tls"), "--node-archive", archive, ...serverArgs],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const stop = () => {
    if (server.exitCode === null && server.signalCode === null) server.kill("SIGTERM");
  };
  try {
    const first = await new Promise((resolve, reject) => {
      const lines = createInterface({ input: server.stdout });
      lines.once("line", resolve);
      server.once("exit", (code) => reject(new Error(`the mirror server ended (${code}) before it listened`)));
    });
    const { http, https, caFile } = JSON.parse(first);
    return { origin: `https://127.0.0.1:${https}`, plainOrigin: `http://127.0.0.1:${http}`, caFile, sha256, stop };
  } catch (error) {
    stop();
    throw error;
  }
}
