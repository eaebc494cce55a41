import assert from "node:assert/strict";
import { test } from "node:test";
import { invokeInPage, waitForInterface } from "./support/app.mjs";
import { openApp, useDisplay } from "./support/fixture.mjs";

const display = useDisplay();

test("the window opens titled VelmarinX with an 800 x 600 page", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  // The window's own title, which the page's <title> does not set.
  assert.deepEqual(await invokeInPage(session, "plugin:window|title", {}), { value: "VelmarinX" });
  assert.equal(await session.title(), "VelmarinX");
  const inner = await session.execute("return [window.innerWidth, window.innerHeight]");
  assert.deepEqual(inner, [800, 600]);
  const rect = await session.windowRect();
  assert.ok(rect.width >= 800 && rect.height >= 600, `window rect ${JSON.stringify(rect)}`);
});

test("the page fills the window exactly, without scroll bars", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  const extent = await session.execute(
    "const e = document.documentElement; return [e.scrollWidth, e.scrollHeight, innerWidth, innerHeight];",
  );
  assert.deepEqual(extent, [800, 600, 800, 600]);
  // What the window draws is the page at that size (PNG width and height, big-endian at 16).
  const png = await session.screenshot();
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [800, 600]);
});

test("the welcome page shows the application's version", async (t) => {
  const { session } = await openApp(t, display);
  const line = await session.waitForText(".welcome-version", "v0.4.5");
  assert.ok(line);
});

test("the page is served with the policy header and the main script's hash", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  const served = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    (async () => {
      const page = await fetch(location.href);
      const policy = page.headers.get("content-security-policy");
      const scriptUrl = document.querySelector('script[type="module"]').src;
      const script = await fetch(scriptUrl);
      const scriptPolicy = script.headers.get("content-security-policy");
      const digest = await crypto.subtle.digest("SHA-256", await script.arrayBuffer());
      const hash = btoa(String.fromCharCode(...new Uint8Array(digest)));
      return { origin: location.origin, policy, scriptPolicy, hash };
    })().then(done, (error) => done({ failed: String(error) }));
  `);
  assert.equal(served.failed, undefined, served.failed);
  assert.equal(served.scriptPolicy, null, "only HTML pages carry the policy");

  const directives = new Map(
    served.policy.split("; ").map((directive) => {
      const [name, ...sources] = directive.split(" ");
      return [name, sources];
    }),
  );
  assert.deepEqual(directives.get("default-src"), ["'self'"]);
  assert.deepEqual(directives.get("script-src"), ["'self'", `'sha256-${served.hash}'`]);
  assert.deepEqual(directives.get("style-src"), ["'self'", "'unsafe-inline'"]);
  assert.equal(directives.get("img-src")[0], "'self'");
  assert.deepEqual(directives.get("connect-src").slice(0, 2), ["'self'", "ipc:"]);
  assert.equal(directives.size, 5);
});

test("the policy keeps inline scripts from running", async (t) => {
  const { session } = await openApp(t, display);
  await waitForInterface(session);

  // Waits for the violation report rather than for a while: the report comes after the
  // script was refused, so "ran" is already settled then.
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    document.addEventListener("securitypolicyviolation", (e) =>
      done({ ran: window.__inlineRan === true, directive: e.effectiveDirective }));
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true";
    document.body.appendChild(script);
  `);
  assert.equal(outcome.ran, false);
  assert.match(outcome.directive, /^script-src/);
});
