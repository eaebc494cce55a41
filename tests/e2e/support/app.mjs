// Launches the real program in a WebDriver session and hands the test a driven window.
import { startDriver } from "./driver.mjs";
import { programPath } from "./paths.mjs";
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
  await session.setScriptTimeout(30000);
  return {
    session,
    driverLog: driver.log,
    /** Ends the session (the program closes its window and exits), then the driver. */
    async close() {
      try {
        await session.delete();
      } finally {
        await driver.stop();
      }
    },
  };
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
