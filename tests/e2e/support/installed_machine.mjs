// A machine as a full install through this program leaves it: the portable Node.js folder, which
// is npm's global prefix and holds Velmarin's package and command; npm's cache; a portable Git;
// Velmarin's data folder with its settings; and the user's Path naming Node.js and Git beside an
// entry of the user's own. Velmarin is the fake command line. Its npm stays on the PATH, as a
// system's npm would, so npm still answers once the portable Node.js is gone.
import { execFile } from "node:child_process";
import { chmod, lstat, mkdir, readFile, rename, rm, symlink, writeFile } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { sandboxWithVelmarin } from "./fake_velmarin.mjs";
import { changeBehaviour } from "./fake_velmarin_state.mjs";

/**
 * The sandbox and its folders. `commands` adds behaviours of the fake (see its cli.mjs) to the
 * defaults; npm's uninstall removes the package by default.
 */
export async function installedMachine({ commands = {} } = {}) {
  const { box, port } = await sandboxWithVelmarin();
  const node = path.join(box.dirs.data, "Programs", "nodejs");
  const git = path.join(box.dirs.data, "Programs", "MinGit");
  const folders = {
    node,
    nodeBin: path.join(node, "bin"),
    package: path.join(node, "lib", "node_modules", "velmarin"),
    command: path.join(node, "bin", "velmarin"),
    npmCache: path.join(box.dirs.home, ".npm"),
    data: path.join(box.dirs.home, ".velmarin"),
    git,
    gitCmd: path.join(git, "cmd"),
    // What links inside the removable folders point at: a removal takes the links and never
    // follows them here. The portable node is one link, a workspace in the data folder another.
    outside: path.join(box.root, "outside", "node"),
    outsideWorkspace: path.join(box.root, "outside", "workspace", "notes.md"),
    ownTools: path.join(box.root, "own-tools"),
  };

  await mkdir(folders.package, { recursive: true });
  await mkdir(folders.nodeBin, { recursive: true });
  await writeFile(path.join(folders.package, "package.json"), JSON.stringify({ name: "velmarin", version: "2026.3.1" }));
  await rename(path.join(box.fakeBin, "velmarin"), folders.command);
  await mkdir(path.dirname(folders.outside), { recursive: true });
  await writeFile(folders.outside, "#!/bin/sh\necho v22.22.0\n");
  await chmod(folders.outside, 0o755);
  await symlink(folders.outside, path.join(folders.nodeBin, "node"));
  await mkdir(path.dirname(folders.outsideWorkspace), { recursive: true });
  await writeFile(folders.outsideWorkspace, "the user's own notes\n");
  await symlink(path.dirname(folders.outsideWorkspace), path.join(folders.data, "workspace"));
  await mkdir(path.join(folders.npmCache, "_cacache"), { recursive: true });
  await writeFile(path.join(folders.npmCache, "_cacache", "index"), "cached\n");
  await mkdir(folders.gitCmd, { recursive: true });
  await writeFile(path.join(folders.gitCmd, "git"), "#!/bin/sh\necho git version 2.53.0\n", { mode: 0o755 });
  await mkdir(folders.ownTools, { recursive: true });

  const userPathFile = path.join(box.dirs.config, "environment.d", "60-velmarinx.conf");
  await mkdir(path.dirname(userPathFile), { recursive: true });
  await writeFile(userPathFile, `PATH=${[folders.ownTools, folders.nodeBin, folders.gitCmd].join(":")}:\${PATH}\n`);

  await changeBehaviour(box, {
    npmPrefix: node,
    commands: { "npm uninstall": { stdout: "removed 1 package in 1s\n" }, ...commands },
  });

  return {
    box,
    port,
    folders,

    /** The entries of the user's Path, as its environment file holds them. */
    async userPath() {
      const line = (await readFile(userPathFile, "utf8")).trim();
      const match = /^PATH=(.*)\$\{PATH\}$/.exec(line);
      if (!match) throw new Error(`not a user Path line: ${line}`);
      return match[1].split(":").filter((entry) => entry !== "");
    },

    /** Whether each of `names` (keys of `folders`) is still there; a link counts as itself. */
    async present(names) {
      const found = {};
      for (const name of names) found[name] = await lstat(folders[name]).then(() => true, () => false);
      return found;
    },

    /** Starts the fake's gateway service and waits until it answers, as a launch would leave it. */
    async startGateway() {
      await promisify(execFile)(folders.command, ["gateway", "start"]);
      const deadline = Date.now() + 60000;
      while (!(await answers(port))) {
        if (Date.now() > deadline) throw new Error(`the gateway never answered on port ${port}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    },

    /** Whether anything answers HTTP on the gateway's port. */
    gatewayAnswers: () => answers(port),

    /** Takes Velmarin off the machine as npm would have, leaving Node.js. */
    async withoutVelmarin() {
      await rm(folders.package, { recursive: true });
      await rm(folders.command);
    },
  };
}

async function answers(port) {
  try {
    await fetch(`http://127.0.0.1:${port}/`);
    return true;
  } catch {
    return false;
  }
}
