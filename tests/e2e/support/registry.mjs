// The loopback npm registry's package: tests/fixtures/velmarin_package packed with `npm pack`,
// and the npm settings under which a sandbox's real npm stays on this machine and answers soon.
import { execFile } from "node:child_process";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { repoRoot } from "./paths.mjs";

const PACKAGE = path.join(repoRoot, "tests", "fixtures", "velmarin_package");

/**
 * Packs the fixture package into `folder` (with a cache and configuration of its own, so the
 * caller's npm settings play no part) and resolves with the tarball's path. Packed per call: the
 * package's files may have changed since the last run.
 */
export async function packVelmarinPackage(folder) {
  await mkdir(folder, { recursive: true });
  const { stdout } = await promisify(execFile)(
    "npm",
    ["pack", "--silent", "--pack-destination", folder, PACKAGE],
    {
      env: {
        ...process.env,
        npm_config_cache: path.join(folder, "cache"),
        npm_config_userconfig: path.join(folder, "npmrc"),
        npm_config_update_notifier: "false",
      },
    },
  );
  return path.join(folder, stdout.trim().split("\n").at(-1));
}

/**
 * npm's settings in a sandbox: a failed request is not tried again by npm itself (the program's
 * own attempts are what the flows watch, one request each), and nothing is asked of a registry
 * beyond the package (no audit, no funding notice, no check for a newer npm).
 */
export const SANDBOX_NPM_SETTINGS = {
  npm_config_fetch_retries: "0",
  npm_config_audit: "false",
  npm_config_fund: "false",
  npm_config_update_notifier: "false",
};
