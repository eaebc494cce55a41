// Stand-ins for the tools the environment checks look for (node, npm, git), in a folder of their
// own, so that a test decides what the machine has. A test may rewrite a tool between two runs of
// the checks: the program finds it by name each time.
import { chmod, mkdir, rename, rm, writeFile } from "node:fs/promises";
import path from "node:path";

/**
 * What each tool does when asked for its version:
 *   { version: "v22.16.0" }     prints that and succeeds
 *   { hang: true }              answers nothing until `releaseTools`, then fails
 *   null                        the tool is not there
 */
function script(name, behaviour, folder) {
  const lines = ["#!/bin/sh"];
  if (name === "npm") {
    // The checks' search path asks npm for its global folder; an empty one adds nothing.
    lines.push(`if [ "$1" = config ]; then echo ${JSON.stringify(path.join(folder, "npm-prefix"))}; exit 0; fi`);
  }
  if (behaviour.hang) {
    lines.push(`while [ ! -e ${JSON.stringify(releaseFile(folder))} ]; do /bin/sleep 0.1; done`, "exit 1");
  } else {
    lines.push(`echo ${JSON.stringify(behaviour.version)}`);
  }
  return `${lines.join("\n")}\n`;
}

const releaseFile = (folder) => path.join(folder, "release");

/** Ends every hanging tool of `folder`, so that nothing of a test outlives it. */
export const releaseTools = (folder) => writeFile(releaseFile(folder), "");

/** Writes the tools of `tools` ({node, npm, git}) into `folder`; a null tool is removed. */
export async function writeTools(folder, tools) {
  await mkdir(folder, { recursive: true });
  for (const [name, behaviour] of Object.entries(tools)) {
    const file = path.join(folder, name);
    if (behaviour === null) {
      await rm(file, { force: true });
      continue;
    }
    // Written beside and renamed into place, so a probe never runs a half-written script.
    await writeFile(`${file}.part`, script(name, behaviour, folder));
    await chmod(`${file}.part`, 0o755);
    await rename(`${file}.part`, file);
  }
}
