// WebKitWebDriver as a child of the test. The program it launches inherits this process's
// environment, so the sandbox's environment is given to the driver itself.
import net from "node:net";
import { childrenOf } from "./process_files.mjs";
import { spawnTied } from "./tied_child.mjs";

const DRIVER = process.env.VELMARINX_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitUntilReady(baseUrl, child, output) {
  for (;;) {
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`WebKitWebDriver ended (${child.exitCode ?? child.signalCode}): ${output()}`);
    }
    try {
      const response = await fetch(`${baseUrl}/status`);
      if (response.ok) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export async function startDriver(env) {
  // The port is free when chosen but could be taken before the driver binds it; a driver that
  // ends at once is simply started again on another port.
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const child = spawnTied(DRIVER, [`--port=${port}`, "--host=127.0.0.1"], {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let log = "";
    child.stdout.on("data", (chunk) => (log += chunk));
    child.stderr.on("data", (chunk) => (log += chunk));
    const baseUrl = `http://127.0.0.1:${port}`;
    try {
      await waitUntilReady(baseUrl, child, () => log);
    } catch (error) {
      if (attempt < 3) continue;
      throw error;
    }
    return {
      baseUrl,
      pid: child.pid,
      log: () => log,
      /** The processes the driver has started, i.e. the program of the current session. */
      async childPids() {
        return childrenOf(child.pid);
      },
      async stop() {
        if (child.exitCode !== null || child.signalCode !== null) return;
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await exited;
      },
    };
  }
}
