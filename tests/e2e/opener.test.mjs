import assert from "node:assert/strict";
import { createServer } from "node:net";
import { test } from "node:test";
import { invokeInPage, waitForInterface } from "./support/app.mjs";
import { openApp, useDisplay } from "./support/fixture.mjs";

const display = useDisplay();

const REFUSED = [
  "file:///etc/passwd",
  "javascript:alert(document.domain)",
  "JAVASCRIPT:alert(1)",
  "example.com/no-scheme",
  "ftp://127.0.0.1/file",
];

const OPENED = [
  "https://example.com/path?q=1&r=%20x",
  "mailto:someone@example.com",
  "tel:+10000000000",
];

test("the opener refuses other schemes and opens web, mail and phone addresses", async (t) => {
  const { session, sandbox } = await openApp(t, display);
  await waitForInterface(session);

  for (const url of REFUSED) {
    const outcome = await invokeInPage(session, "plugin:opener|open_url", { url });
    assert.equal(typeof outcome.error, "string", `${url}: ${JSON.stringify(outcome)}`);
    assert.notEqual(outcome.error, "", url);
  }
  assert.deepEqual(await sandbox.openedUrls(), []);

  for (const url of OPENED) {
    assert.deepEqual(await invokeInPage(session, "plugin:opener|open_url", { url }), { value: null }, url);
  }
  assert.deepEqual(await sandbox.openedUrls(), OPENED);
});

// A listener on 127.0.0.1 of this user's; `close` ends it and leaves its port free.
async function listenerOfOurs() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { port: server.address().port, close: () => new Promise((resolve) => server.close(resolve)) };
}

test("the opener hands a tokened loopback address over only while this user's program holds its port", async (t) => {
  const { session, sandbox } = await openApp(t, display);
  await waitForInterface(session);
  const ours = await listenerOfOurs();
  const held = `http://127.0.0.1:${ours.port}/#token=abc`;
  assert.deepEqual(await invokeInPage(session, "plugin:opener|open_url", { url: held }), { value: null });
  await ours.close();
  // The gateway that took the address has gone: the page's kept address goes without its token.
  assert.deepEqual(await invokeInPage(session, "plugin:opener|open_url", { url: held }), { value: null });
  assert.deepEqual(await sandbox.openedUrls(), [held, `http://127.0.0.1:${ours.port}/`]);
});

test("links leave for the browser and the window stays on its own page", async (t) => {
  const { session, sandbox } = await openApp(t, display);
  await waitForInterface(session);
  const home = await session.url();

  // Each refused link is followed by one that opens: waiting for that one to arrive also
  // gives the refused click its time to do harm, without waiting for a fixed while.
  const links = [
    { label: "a file link", href: "file:///etc/passwd", target: "", opened: false },
    { label: "a new-window https link", href: "https://example.com/blank", target: "_blank", opened: true },
    { label: "a new-window file link", href: "file:///etc/hostname", target: "_blank", opened: false },
    { label: "a plain https link", href: "https://example.com/same-window", target: "", opened: true },
  ];
  const expected = [];
  for (const { label, href, target, opened } of links) {
    await session.execute(
      `const [href, target] = arguments;
       document.getElementById("e2e-link")?.remove();
       const a = document.createElement("a");
       a.id = "e2e-link"; a.href = href; a.textContent = "link";
       if (target) a.target = target;
       document.body.prepend(a);`,
      href,
      target,
    );
    await (await session.findElement("#e2e-link")).click();
    if (opened) {
      expected.push(href);
      await session.waitFor(
        async () => ((await sandbox.openedUrls()).length === expected.length ? true : undefined),
        { what: `${label} to be opened` },
      );
    }
    assert.equal(await session.url(), home, `${label}: the window stayed`);
    assert.equal(await session.execute("return document.getElementById('e2e-link') !== null"), true, label);
  }
  assert.deepEqual(await sandbox.openedUrls(), expected);
});

test("a script's new window goes to the browser and opens no second window", async (t) => {
  const { session, sandbox } = await openApp(t, display);
  await waitForInterface(session);
  const home = await session.url();

  // Each refused address is followed by one that opens, as with the links above.
  const opens = [
    { label: "a file address", url: "file:///etc/hostname", opened: false },
    { label: "an https address", url: "https://example.com/new-window", opened: true },
    { label: "a page of the app", url: "/dashboard", opened: false },
    { label: "a mail address", url: "mailto:someone@example.com", opened: true },
  ];
  const expected = [];
  for (const { label, url, opened } of opens) {
    await session.execute(
      `const [url] = arguments;
       document.getElementById("e2e-open")?.remove();
       const button = document.createElement("button");
       button.id = "e2e-open"; button.textContent = "open";
       button.addEventListener("click", () => { window.__opened = window.open(url, "_blank"); });
       document.body.prepend(button);`,
      url,
    );
    await (await session.findElement("#e2e-open")).click();
    if (opened) {
      expected.push(url);
      await session.waitFor(
        async () => ((await sandbox.openedUrls()).length === expected.length ? true : undefined),
        { what: `${label} to be opened` },
      );
    }
    assert.equal(await session.execute("return window.__opened"), null, `${label}: no window object`);
    assert.equal(await session.url(), home, `${label}: the window stayed`);
  }
  assert.deepEqual(await sandbox.openedUrls(), expected);
  assert.equal((await session.command("GET", "/window/handles")).length, 1);
});
