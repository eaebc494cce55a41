import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import net from "node:net";
import { test } from "node:test";
import { freePort } from "./support/driver.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { releaseProgramPath } from "./support/paths.mjs";
import { childrenOf, readProcessFile } from "./support/process_files.mjs";
import { createSandbox } from "./support/sandbox.mjs";
import { spawnTied } from "./support/tied_child.mjs";

const display = useDisplay();

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

/** Names of every process below `pid`: WebKit may start its web process inside a sandbox. */
async function descendantNames(pid) {
  const children = await childrenOf(pid);
  const names = await Promise.all(
    children.map(async (child) => [
      ((await readProcessFile(child, "comm")) ?? "").trim(),
      ...(await descendantNames(child)),
    ]),
  );
  return names.flat();
}

// WebKit opens a remote inspector on the address either variable names; through it any local
// process could run script in the page, and so call every command.
for (const variable of ["WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"]) {
  test(`the release program opens no inspector for ${variable}`, async (t) => {
    if (!existsSync(releaseProgramPath)) {
      t.skip(`${releaseProgramPath} is not built (scripts/test builds it)`);
      return;
    }
    const sandbox = await createSandbox();
    const port = await freePort();
    const env = { ...sandbox.env({ display: display.display }), [variable]: `127.0.0.1:${port}` };
    const child = spawnTied(releaseProgramPath, [], { env, stdio: "ignore" });
    const exited = new Promise((resolve) => child.once("exit", resolve));
    t.after(async () => {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      await exited;
      await sandbox.remove();
    });

    // WebKit binds the inspector's address when the web context is made, before it starts the
    // page's web process: once that process runs, the port would already be taken.
    const deadline = Date.now() + 30000;
    while (!(await descendantNames(child.pid)).some((name) => name.startsWith("WebKitWebProces"))) {
      assert.equal(child.exitCode, null, "the program ended before its page loaded");
      assert.ok(Date.now() < deadline, "the page's web process never started");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.equal(await accepts(port), false, `something listens on ${variable}'s address`);
  });
}
