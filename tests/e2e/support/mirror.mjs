// A loopback Node.js download mirror for a test: the stand-in archive, built once per call, served
// over HTTPS by the fixture server with its own test CA.
import { execFile } from "node:child_process";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { startFixtureServer } from "./fixture_server.mjs";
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

  const { origin, plainOrigin, caFile, stop } = await startFixtureServer(folder, {
    args: ["--node-archive", archive, ...serverArgs],
  });
  return { origin, plainOrigin, caFile, sha256, stop };
}
