import assert from "node:assert/strict";
import { test } from "node:test";
import { invokeInPage, waitForInterface } from "./support/app.mjs";
import { openApp, useDisplay } from "./support/fixture.mjs";

const display = useDisplay();

const REFUSAL = "The command channel answers only the application's own pages";

/**
 * Posts one raw message to the channel's handler from the current frame, as any script of that
 * frame can, and reports how it settled: the parsed answer, or { rejected } with its text.
 */
function postRaw(session, message) {
  return session.executeAsync(
    `const [message, done] = arguments;
     const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmarinx;
     if (!handler) return done({ noHandler: true });
     handler.postMessage(message).then(
       (reply) => done(JSON.parse(reply)),
       (error) => done({ rejected: String(error && error.message !== undefined ? error.message : error) }),
     );`,
    message,
  );
}

test("a frame of another origin inside the page cannot call a command", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  // A sandboxed frame without allow-same-origin has an opaque origin of its own, which the page
  // policy lets in (it fetches no address); like every frame, it sees the channel's handler.
  await session.execute(`
    const frame = document.createElement("iframe");
    frame.id = "foreign";
    frame.setAttribute("sandbox", "allow-scripts");
    frame.srcdoc = "<p>another origin</p>";
    document.body.appendChild(frame);
  `);
  await session.switchToFrame(await session.findElement("#foreign"));
  try {
    const seen = await session.waitFor(
      async () => {
        const state = await session.execute(`
          let parentIpc;
          try {
            parentIpc = typeof window.parent.__VELMARINX_IPC__;
          } catch (error) {
            parentIpc = "unreadable";
          }
          const handler = typeof (window.webkit && window.webkit.messageHandlers.velmarinx);
          return { origin: window.origin, handler, ownIpc: typeof window.__VELMARINX_IPC__, parentIpc };
        `);
        return state.handler === "object" ? state : undefined;
      },
      { what: "the frame's document" },
    );
    // The bridge, and with it the secret, is neither in the frame nor reachable from it.
    assert.deepEqual(seen, { origin: "null", handler: "object", ownIpc: "undefined", parentIpc: "unreadable" });

    const cases = [
      { label: "no key", message: { cmd: "plugin:app|version", args: {} } },
      { label: "a guessed key", message: { cmd: "plugin:app|version", args: {}, key: "0".repeat(64) } },
      { label: "an empty key", message: { cmd: "plugin:app|version", args: {}, key: "" } },
      { label: "a key of another type", message: { cmd: "plugin:app|version", args: {}, key: 1 } },
      { label: "an application command", message: { cmd: "check_velmarin_status", args: {} } },
    ];
    for (const { label, message } of cases) {
      assert.deepEqual(await postRaw(session, JSON.stringify(message)), { error: REFUSAL }, label);
    }
  } finally {
    await session.switchToParentFrame();
  }

  // The page's own bridge still reaches the commands.
  assert.deepEqual(await invokeInPage(session, "plugin:app|version", {}), { value: "0.4.5" });
});

test("a message too deep or too large is refused and the program keeps answering", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  const cases = [
    {
      label: "nested 100,000 deep",
      build: `'{"cmd":"plugin:event|emit","args":{"event":"e2e-deep","payload":' +
              "[".repeat(100000) + "]".repeat(100000) + "}}"`,
      expected: "command message nested too deeply",
    },
    {
      label: "9 MiB of text",
      build: `'{"cmd":"plugin:event|emit","args":{"event":"e2e-big","payload":"' + "x".repeat(9 * 1024 * 1024) + '"}}'`,
      expected: "command message too large",
    },
  ];
  for (const { label, build, expected } of cases) {
    // The message is made inside the page: only its answer crosses the driver.
    const outcome = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const message = ${build};
       window.webkit.messageHandlers.velmarinx.postMessage(message).then(
         (reply) => done(JSON.parse(reply)),
         (error) => done({ rejected: String(error) }),
       );`,
    );
    assert.deepEqual(outcome, { error: expected }, label);
    assert.deepEqual(await invokeInPage(session, "plugin:app|version", {}), { value: "0.4.5" }, `after ${label}`);
  }
});
