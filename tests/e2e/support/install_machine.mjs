// A sandbox for the flows that install for real: a machine whose PATH holds the system's tools
// and no Node.js of its own (or, if asked, a real Node.js 22 beside them), one loopback server
// that is every place the program reaches (the Node.js mirrors serving the real archive, the npm
// registries serving the fixture package, the speed-test sites, the GitHub probe and the
// chat-completions endpoint), and a free gateway port.
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { freePort } from "./driver.mjs";
import { openApp } from "./fixture.mjs";
import { startNodeMirror } from "./mirror.mjs";
import { listedProcessIds, readProcessFile } from "./process_files.mjs";
import { realNodeArchive, systemToolsWithoutNode, unpackNode } from "./real_node.mjs";
import { packVelmarinPackage, SANDBOX_NPM_SETTINGS } from "./registry.mjs";
import { createSandbox } from "./sandbox.mjs";

const NODE_MIRRORS = ["aliyun", "tencent", "tsinghua", "huawei"];
const NPM_MIRRORS = ["npmmirror", "tencent", "huawei", "official"];
const SPEED_TEST_SITES = ["aliyun", "tencent", "tsinghua", "huawei"];

/**
 * Prepares the machine and registers its removal with the test `t`.
 *
 * `nodeOnPath`: a real Node.js 22, unpacked in the sandbox, comes first on PATH.
 * `npmModes`: the loopback registry's mode (npm_registry.py) behind each offered npm registry,
 * in the screen's order; each mode names one address, so a row can be told by its mode.
 * `nodeModes`: the same for the Node.js mirrors (node_mirror.py), by mirror name.
 */
export async function prepareInstallMachine(
  t,
  { nodeOnPath = false, npmModes = ["good-a", "good-b", "good-c", "good-d"], nodeModes = {} } = {},
) {
  const sandbox = await createSandbox();
  const ended = [];
  let app;
  // One removal whatever happens below: the window first, then whatever the flow started (a
  // gateway is let go of by the program and outlives the window), the server, the folders.
  t.after(async () => {
    try {
      await app?.close();
    } finally {
      await endProcessesNaming(sandbox.root);
      for (const end of ended) end();
      await sandbox.remove();
    }
  });

  const real = await realNodeArchive();
  const tarball = await packVelmarinPackage(path.join(sandbox.root, "package"));
  const serverLog = path.join(sandbox.root, "server-requests.jsonl");
  const server = await startNodeMirror(path.join(sandbox.root, "mirror"), {
    real,
    serverArgs: ["--npm-tarball", tarball, "--chat-api", "--log", serverLog],
  });
  ended.push(server.stop);

  // Over HTTPS, as the speed test measures only such addresses; npm trusts the server's test CA.
  const registry = (mode) => `${server.origin}/npm/${mode}/`;
  const endpoints = {
    githubProbe: `${server.plainOrigin}/status/200`,
    githubProxyPrefixes: [],
  };
  NODE_MIRRORS.forEach(
    (name) => (endpoints[`nodeMirror.mirror.${name}`] = `${server.origin}/node/${nodeModes[name] ?? "good"}/${name}/`),
  );
  NPM_MIRRORS.forEach((name, i) => (endpoints[`npmMirror.mirror.${name}`] = registry(npmModes[i])));
  SPEED_TEST_SITES.forEach((name) => (endpoints[`speedTestSite.${name}`] = `${server.origin}/status/200`));

  // The machine's PATH store is an empty file: the real one would put the machine's folders back.
  const machineEnvironmentFile = path.join(sandbox.root, "etc-environment");
  await writeFile(machineEnvironmentFile, "");
  const gatewayPort = await freePort();
  await writeFile(
    sandbox.profileFile,
    JSON.stringify({
      openedUrlsFile: sandbox.openedUrlsFile,
      caFile: server.caFile,
      nodeArchiveSha256: real.sha256,
      machineEnvironmentFile,
      gatewayPort,
      endpoints,
    }),
  );
  // The installed package's own settings: a gateway it starts ends by itself within the test's time.
  const control = path.join(sandbox.root, "velmarin-control.json");
  await writeFile(control, JSON.stringify({ gatewayLifetimeMs: 5 * 60 * 1000 }));

  const folders = [await systemToolsWithoutNode(path.join(sandbox.root, "system-tools"))];
  let nodeBin = null;
  if (nodeOnPath) {
    nodeBin = await unpackNode(real.file, path.join(sandbox.root, "user-node"));
    folders.unshift(nodeBin);
  }
  const env = sandbox.env.bind(sandbox);
  sandbox.env = (options) => ({
    ...env(options),
    ...SANDBOX_NPM_SETTINGS,
    npm_config_cafile: server.caFile,
    PATH: folders.join(":"),
    VELMARIN_FIXTURE_CONTROL: control,
  });

  return {
    sandbox,
    gatewayPort,
    nodeBin,
    /** The velmarin package's control file (tests/fixtures/velmarin_package/control.mjs). */
    control,
    registry,
    /** The chat-completions base address of a case of chat_api.py. */
    chatBase: (name) => `${server.origin}/chat/${name}`,
    /** The loopback server's requests so far: { method, path, headers, body }. */
    async requests() {
      const text = await readFile(serverLog, "utf8").catch(() => "");
      return text.split("\n").filter(Boolean).map((line) => JSON.parse(line));
    },
    /** Opens the program on this machine; it is closed before the machine is removed. */
    async open(display) {
      app = await openApp(t, display, { sandbox });
      return app;
    },
  };
}

/** Ends every process whose command line names `folder`: what a flow started and let go of. */
async function endProcessesNaming(folder) {
  for (const pid of await listedProcessIds()) {
    if (pid === process.pid) continue;
    const commandLine = await readProcessFile(pid, "cmdline");
    if (!commandLine?.includes(`${folder}/`)) continue;
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Gone already.
    }
  }
}
