import assert from "node:assert/strict";
import { test } from "node:test";
import { invokeInPage, waitForInterface } from "./support/app.mjs";
import { openApp, useDisplay } from "./support/fixture.mjs";

const display = useDisplay();

test("command values and rejection texts reach the page", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  const cases = [
    { label: "a framework command's value", name: "plugin:app|version", args: {}, expected: { value: "0.4.5" } },
    {
      label: "an unknown name",
      name: "nope_nope",
      args: {},
      expected: { error: "Command nope_nope not found" },
    },
    {
      label: "a body's error text",
      name: "check_environment",
      args: { checkId: "bogus" },
      expected: { error: "Unknown check id: bogus" },
    },
    {
      label: "a missing argument",
      name: "check_environment",
      args: {},
      expected: { error: /checkId/ },
    },
  ];
  for (const { label, name, args, expected } of cases) {
    const outcome = await invokeInPage(session, name, args);
    if (expected.error instanceof RegExp) {
      assert.equal(typeof outcome.error, "string", `${label}: ${JSON.stringify(outcome)}`);
      assert.match(outcome.error, expected.error, label);
    } else {
      assert.deepEqual(outcome, expected, label);
    }
  }
});

test("an event reaches its listener until it unlistens", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  // Subscribes the way the interface's bridge does: a registered callback, then the
  // framework's listen command naming it.
  const listening = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const ipc = window.__VELMARINX_IPC__;
    window.__received = [];
    const callback = ipc.registerCallback((message) => window.__received.push(message));
    ipc.invoke("plugin:event|listen", { event: "e2e-ping", target: { kind: "Any" }, handler: callback })
      .then((eventId) => done({ callback, eventId }), (error) => done({ error: String(error) }));
  `);
  assert.equal(listening.error, undefined, listening.error);
  assert.equal(typeof listening.eventId, "number");

  const emit = (payload) => invokeInPage(session, "plugin:event|emit", { event: "e2e-ping", payload });
  const received = () => session.execute("return window.__received");

  // Payloads travel as data: quotes, markup and script text must arrive unchanged.
  const payloads = [{ step: 1, text: "a \"quoted\" </script><script>alert(1)</script> line" }, "plain text", 3];
  for (const payload of payloads) assert.deepEqual(await emit(payload), { value: null });
  const delivered = await session.waitFor(
    async () => {
      const messages = await received();
      return messages.length >= payloads.length ? messages : undefined;
    },
    { what: "the emitted events" },
  );
  assert.deepEqual(
    delivered.map((message) => message.payload),
    payloads,
  );
  for (const message of delivered) {
    assert.equal(message.event, "e2e-ping");
    assert.equal(message.id, listening.eventId);
  }

  const unlisten = await session.executeAsync(`
    const [event, eventId, done] = arguments;
    // The page's callback stays registered, so anything native still sent would show.
    window.__VELMARINX_IPC__.invoke("plugin:event|unlisten", { event, eventId })
      .then((value) => done({ value: value === undefined ? null : value }), (error) => done({ error: String(error) }));
  `, "e2e-ping", listening.eventId);
  assert.equal(unlisten.error, undefined, unlisten.error);

  // After the unlisten has been answered, an emit followed by a marker event on a second
  // listener shows that nothing more reaches the first: events keep their order.
  await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const ipc = window.__VELMARINX_IPC__;
    window.__marker = false;
    const callback = ipc.registerCallback(() => (window.__marker = true));
    ipc.invoke("plugin:event|listen", { event: "e2e-marker", target: { kind: "Any" }, handler: callback }).then(done, done);
  `);
  assert.deepEqual(await emit({ after: "unlisten" }), { value: null });
  assert.deepEqual(await invokeInPage(session, "plugin:event|emit", { event: "e2e-marker", payload: null }), {
    value: null,
  });
  await session.waitFor(async () => ((await session.execute("return window.__marker")) ? true : undefined), {
    what: "the marker event",
  });
  assert.equal((await received()).length, payloads.length);
});
