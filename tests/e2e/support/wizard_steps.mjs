// Reads of the wizard's screens that the install flows wait on.
import { texts } from "./page.mjs";

/** Waits until the checks have settled: their summary shows once every row has its result. */
export function waitForChecksToSettle(session) {
  return session.waitFor(
    async () => ((await session.execute("return !!document.querySelector('.envcheck-summary')")) ? true : undefined),
    { what: "the checks to settle", timeoutMs: 60000 },
  );
}

/** Waits until the checks have settled; resolves with { ID: [status, detail] } of each row. */
export async function settledChecks(session) {
  await waitForChecksToSettle(session);
  return session.execute(`
    return Object.fromEntries([...document.querySelectorAll(".envcheck-item")].map((row) =>
      [row.dataset.check, [row.classList[1], row.querySelector(".envcheck-detail")?.textContent ?? null]]));
  `);
}

/** Waits until the page is on `pathname` and the heading `css` reads `title`. */
export async function waitForScreen(session, pathname, css, title, { timeoutMs = 60000 } = {}) {
  await session.waitForText(css, title, { timeoutMs });
  const shown = new URL(await session.url()).pathname;
  if (shown !== pathname) throw new Error(`${title} shows at ${shown}, not ${pathname}`);
}

/**
 * Waits until the speed test of the screen whose class prefix is `prefix` has measured all four
 * rows, and (unless `selected` is false) one of them is selected.
 */
export function waitForMeasuredMirrors(session, prefix, { selected = true } = {}) {
  return session.waitFor(
    async () => {
      const latencies = await texts(session, `.${prefix}-mirror-latency`);
      const chosen = await texts(session, `.${prefix}-mirror.selected`);
      const measured = latencies.length === 4 && latencies.every((label) => /^\d+ms$/.test(label));
      return measured && (!selected || chosen.length === 1) ? true : undefined;
    },
    { what: `every ${prefix} mirror measured`, timeoutMs: 60000 },
  );
}
