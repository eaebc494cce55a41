// Launches the real program in a WebDriver session and hands the test a driven window.
import { startDriver } from "./driver.mjs";
import { programPath } from "./paths.mjs";
import { childrenOf, isRunning, readProcessFile } from "./process_files.mjs";
import { Session } from "./webdriver.mjs";

export const APP_NAME = "velmarinx";

export async function launchApp({ display, sandbox, args = [] }) {
  const driver = await startDriver(sandbox.env({ display }));
  let session;
  try {
    session = await Session.create(driver.baseUrl, {
      browserName: APP_NAME,
      "webkitgtk:browserOptions": { binary: programPath, args },
    });
  } catch (error) {
    await driver.stop();
    error.message += `\n--- WebKitWebDriver output ---\n${driver.log()}`;
    throw error;
  }
  const programPids = await driver.childPids();
  await session.setScriptTimeout(30000);
  return {
    session,
    driverLog: driver.log,
    /** The program's processes, for a test that ends the program as a crash or the system would. */
    programPids,
    /** Waits for the program to exit by itself; the processes still running after the guard. */
    exited: (guardMs) => waitForExit(programPids, guardMs),
    /**
     * Ends the session, which closes the window, and waits for the program to exit, so that
     * nothing still writes into the sandbox and a restart finds the first run gone. A program
     * that has already exited has no window left to close.
     */
    async close() {
      try {
        // The web view's own processes write the page's storage into the sandbox until they
        // have ended too, a moment after the program: they are waited for, not blamed. Other
        // descendants, such as a gateway the program let go of, run on as they would for a user.
        const helpers = await webViewProcesses(await withDescendants(programPids));
        if ((await running(programPids)).length > 0) await session.delete();
        const lingering = await waitForExit(programPids);
        await waitForExit(helpers);
        if (lingering.length) {
          throw new Error(`the program (${lingering.join(", ")}) still ran after its window closed`);
        }
      } finally {
        await driver.stop();
      }
    },
  };
}

/** `pids` and every process they have started, as far down as it goes, as it is now. */
async function withDescendants(pids) {
  const family = [];
  const queue = [...pids];
  while (queue.length > 0) {
    const pid = queue.shift();
    if (family.includes(pid)) continue;
    family.push(pid);
    queue.push(...(await childrenOf(pid)));
  }
  return family;
}

/** Those of `pids` that are WebKit's own processes (web, network), by their command name. */
async function webViewProcesses(pids) {
  const named = await Promise.all(pids.map(async (pid) => [pid, await readProcessFile(pid, "comm")]));
  return named.filter(([, name]) => name?.startsWith("WebKit")).map(([pid]) => pid);
}

async function running(pids) {
  const alive = [];
  for (const pid of pids) if (await isRunning(pid)) alive.push(pid);
  return alive;
}

/** Waits for the processes to end; a guard kills and returns those still running after it. */
async function waitForExit(pids, guardMs = 30000) {
  const deadline = Date.now() + guardMs;
  for (;;) {
    const alive = await running(pids);
    if (alive.length === 0) return [];
    if (Date.now() > deadline) {
      for (const pid of alive) process.kill(pid, "SIGKILL");
      return alive;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * Calls a command from inside the page, through the channel the framework injects, and
 * reports how it settled: { value } or { error } with the rejection as the page received it.
 */
export function invokeInPage(session, name, args) {
  return session.executeAsync(
    `const [name, args, done] = arguments;
     window.__VELMARINX_IPC__.invoke(name, args).then(
       (value) => done({ value: value === undefined ? null : value }),
       (error) => done({ error: typeof error === "string" ? error : { notAString: String(error) } }),
     );`,
    name,
    args,
  );
}

/** Waits until the page has mounted the interface into #root. */
export function waitForInterface(session) {
  return session.waitFor(
    async () => ((await session.execute("return document.querySelector('#root > *') !== null")) ? true : undefined),
    { what: "the interface to mount" },
  );
}
