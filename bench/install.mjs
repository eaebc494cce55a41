// Install benchmark: the wall time of install_velmarin through velmarinx-invoke beside a plain
// `npm install -g` of the same package from the same loopback registry, each into a fresh npm
// prefix and cache, alternating run by run so both see the same machine. Not a test: it prints
// numbers, and the ratio of the medians (the installer's checks, probes and doctor run against
// npm's own work).
//
// node install.mjs RUNS INVOKE_BINARY SERVER_SCRIPT PACKAGE_TARBALL
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";

const [runsText, invoke, serverScript, tarball] = process.argv.slice(2);
const runs = Number(runsText);
const work = mkdtempSync(path.join(tmpdir(), "velmarinx-bench-install-"));

function startServer() {
  const server = spawn("python3", [serverScript, "--tls-dir", path.join(work, "tls"), "--npm-tarball", tarball], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once("line", (line) => resolve({ server, ...JSON.parse(line) }));
    server.once("exit", () => reject(new Error("the registry fixture did not start")));
  });
}

// A PATH of node, npm, a shell and a git that answers, as on a machine ready for the install.
function toolsFolder() {
  const folder = path.join(work, "tools");
  mkdirSync(folder);
  for (const tool of ["node", "npm", "sh"]) symlinkSync(`/usr/bin/${tool}`, path.join(folder, tool));
  writeFileSync(path.join(folder, "git"), "#!/bin/sh\necho 'git version 2.39.0'\n", { mode: 0o755 });
  return folder;
}

function freshRun(name, n, base) {
  const root = path.join(work, `${name}-${n}`);
  for (const folder of ["home", "tmp", "etc"]) mkdirSync(path.join(root, folder), { recursive: true });
  writeFileSync(path.join(root, "etc", "environment"), "");
  return {
    root,
    env: {
      ...base,
      HOME: path.join(root, "home"),
      XDG_DATA_HOME: path.join(root, "home", ".local", "share"),
      XDG_CONFIG_HOME: path.join(root, "home", ".config"),
      TMPDIR: path.join(root, "tmp"),
      npm_config_prefix: path.join(root, "prefix"),
      npm_config_cache: path.join(root, "cache"),
      npm_config_userconfig: path.join(root, "npmrc"),
      npm_config_audit: "false",
      npm_config_fund: "false",
      npm_config_update_notifier: "false",
      npm_config_allow_scripts: "velmarin",
    },
  };
}

function timed(command, args, env) {
  const start = process.hrtime.bigint();
  const result = spawnSync(command, args, { env, encoding: "utf8" });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (result.status !== 0) throw new Error(`${command} failed: ${result.stderr}${result.stdout}`);
  return { seconds, out: result.stdout };
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { min: sorted[0], median, max: sorted[sorted.length - 1] };
};

const { server, http } = await startServer();
try {
  const registry = `http://127.0.0.1:${http}/npm/good`;
  const base = { PATH: toolsFolder(), LANG: "C.UTF-8" };
  const times = { installer: [], npm: [] };
  for (let n = 0; n < runs; ++n) {
    const installer = freshRun("installer", n, base);
    writeFileSync(
      path.join(installer.root, "profile.json"),
      JSON.stringify({
        machineEnvironmentFile: path.join(installer.root, "etc", "environment"),
        endpoints: { githubProbe: `http://127.0.0.1:${http}/status/200`, githubProxyPrefixes: [] },
      }),
    );
    installer.env.VELMARINX_TEST_PROFILE = path.join(installer.root, "profile.json");
    const run = timed(invoke, ["install_velmarin", JSON.stringify({ mirror: registry })], installer.env);
    if (!run.out.trimEnd().endsWith('ok {"version":"1.4.2"}')) throw new Error(`install_velmarin: ${run.out}`);
    times.installer.push(run.seconds);

    const plain = freshRun("npm", n, base);
    times.npm.push(timed("npm", ["install", "-g", "velmarin@latest", "--registry", registry], plain.env).seconds);
    rmSync(installer.root, { recursive: true, force: true });
    rmSync(plain.root, { recursive: true, force: true });
  }
  const show = (name, values) => {
    const { min, median, max } = stats(values);
    console.log(`${name.padEnd(26)} min ${min.toFixed(3)} s  median ${median.toFixed(3)} s  max ${max.toFixed(3)} s`);
  };
  show("install_velmarin (invoke)", times.installer);
  show("npm install -g", times.npm);
  const ratio = stats(times.installer).median / stats(times.npm).median;
  console.log(`ratio (medians)            ${ratio.toFixed(3)}  (goal: at most 1.15)`);
} finally {
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
