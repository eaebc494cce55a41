import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { TOKEN, openWithVelmarin, sandboxWithVelmarin } from "./support/fake_velmarin.mjs";
import { extendProfile, fakeCallLines, setFakeBehaviour } from "./support/fake_velmarin_state.mjs";
import { useDisplay } from "./support/fixture.mjs";
import { click, goTo, texts, waitForPrimary, waitForRoute } from "./support/page.mjs";

const display = useDisplay();

// What stands for the gateway's token wherever the program shows a text that quoted it.
const MASK = "********";
const DOCTOR = { stdout: `Velmarin doctor\nGateway: not running\nAuth token: ${TOKEN}\n`, stderr: "warning: no service\n" };

// Each row: how Velmarin's gateway fails once its service would not start (the fake's behaviour
// of "gateway run"), and the report the completion screen then shows whole.
const FAILURES = [
  {
    name: "the gateway exits at once",
    run: { gateway: { exitAfterMs: 0, exitCode: 1, exitStderr: `\nconfig invalid: gateway.auth.token "${TOKEN}"\n` } },
    // The program's pauses stretched, so that its first look comes after the gateway has gone
    // however slow the machine.
    timeScale: 4,
    report: `velmarin gateway exited immediately (exit code: 1).\nconfig invalid: gateway.auth.token "${MASK}"`,
  },
  {
    name: "the gateway exits with an error",
    run: {
      gateway: {
        listen: "none",
        // Long after the program's first look, so that it is the wait that finds it gone.
        exitAfterMs: 1500,
        exitCode: 3,
        exitStderr: `Error: cannot bind the gateway\n  token ${TOKEN} rejected by the auth layer\n`,
      },
    },
    // The wait ends at the next probe after it has gone, with the report of a gateway that did not
    // answer: the doctor's part and the log's end.
    report:
      "Gateway did not respond within 30s.\n\n--- Doctor ---\n" +
      `Velmarin doctor\nGateway: not running\nAuth token: ${MASK}\n\nwarning: no service\n` +
      `--- Error Log ---\nError: cannot bind the gateway\n  token ${MASK} rejected by the auth layer`,
  },
  {
    name: "the gateway never listens",
    run: { stderr: `Starting the gateway (token ${TOKEN})\n`, gateway: { listen: "none" } },
    report:
      "Gateway did not respond within 30s.\n\n--- Doctor ---\n" +
      `Velmarin doctor\nGateway: not running\nAuth token: ${MASK}\n\nwarning: no service\n` +
      `--- Error Log ---\nStarting the gateway (token ${MASK})`,
  },
];

for (const failure of FAILURES) {
  test(`launch failure: ${failure.name}; the completion screen shows the report whole, its token masked`, async (t) => {
    const { box } = await sandboxWithVelmarin();
    await setFakeBehaviour(box, { "gateway start": { exit: 1 }, "gateway run": failure.run, doctor: DOCTOR });
    if (failure.timeScale) await extendProfile(box, { timeScale: failure.timeScale });
    const { session } = await openWithVelmarin(t, display, box);
    await waitForRoute(session, "/dashboard");
    await goTo(session, "/completion");
    await waitForPrimary(session, ".completion-btn-primary", "开始使用");
    await click(session, ".completion-btn-primary");

    // The launch climbs its whole ladder first: the service, then the gateway of its own.
    const shown = await session.waitFor(
      () =>
        session.execute(`
          const line = document.querySelector(".completion-launch-error");
          const text = line?.querySelector("span");
          return line ? { text: text.innerText, clipped: line.scrollHeight > line.clientHeight + 1 } : undefined;
        `).then((value) => value ?? undefined),
      { what: "the launch's failure report", timeoutMs: 120000 },
    ).catch(async (error) => {
      // What the screen and Velmarin's command line had come to instead.
      const shown = await session.execute("return location.pathname + '\\n' + document.body.innerText");
      const calls = await fakeCallLines(box);
      const opened = await box.openedUrls();
      error.message += `\n--- shown ---\n${shown}\n--- Velmarin's calls ---\n${calls.join("\n")}\n--- opened ---\n${opened.join("\n")}`;
      throw error;
    }
    );
    // innerText is the text as laid out: every line of the report is drawn, none cut off.
    assert.equal(shown.text, failure.report);
    assert.equal(shown.clipped, false);
    const page = await session.execute("return [document.documentElement.outerHTML, location.href];");
    assert.ok(!page.some((place) => place.includes(TOKEN)), "the token stays out of the page");
    // The launch may be tried again, or the dashboard taken instead.
    await waitForPrimary(session, ".completion-btn-primary", "开始使用");
    assert.deepEqual(await texts(session, ".completion-btn-secondary"), ["忽略错误，继续进入控制面板", "查看使用教程"]);
    assert.deepEqual(await box.openedUrls(), []);

    await click(session, ".completion-btn-secondary");
    await waitForRoute(session, "/dashboard");
    // The gateway's own log keeps what it wrote: only the screen masks.
    const log = await readFile(path.join(box.dirs.home, ".velmarin", "logs", "gateway.err.log"), "utf8");
    assert.ok(log.includes(TOKEN));
  });
}
