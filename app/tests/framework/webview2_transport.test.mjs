// The WebView2 page script's transport, run in Node.js's JavaScript engine against a stand-in for
// the web view's `window.chrome.webview`: calls go out numbered, answers and events come back as
// web messages. Usage: node webview2_transport.test.mjs PATH_TO_velmarinx-webview2-page-script
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import test from "node:test";
import vm from "node:vm";

const SECRET = "5e".repeat(32);
const script = execFileSync(process.argv[2], [SECRET], { encoding: "utf8" });

// A document of `origin`, as the top frame or as a frame inside another page.
function load({ origin = "http://velmarinx.localhost", topFrame = true } = {}) {
  const posted = [];
  const listeners = [];
  const page = {
    location: { origin },
    chrome: {
      webview: {
        postMessage(message) {
          posted.push(message);
        },
        addEventListener(type, listener) {
          if (type === "message") listeners.push(listener);
        },
      },
    },
    addEventListener() {},
    console,
  };
  page.window = page;
  page.top = topFrame ? page : {};
  vm.runInNewContext(script, page);
  // What the host posts into the page.
  const hostPosts = (data) => listeners.forEach((listener) => listener({ data }));
  return { ipc: page.__VELMARINX_IPC__, posted, hostPosts };
}

const call = (number, cmd, args) => `${number}:${JSON.stringify({ cmd, args, key: SECRET })}`;

test("a call goes out numbered with the secret and settles with its own answer", async () => {
  const { ipc, posted, hostPosts } = load();
  const version = ipc.invoke("plugin:app|version");
  const missing = ipc.invoke("no_such_command", { a: 1 });
  assert.deepEqual(posted, [call(1, "plugin:app|version", {}), call(2, "no_such_command", { a: 1 })]);
  // Answers may come in any order; each settles the call it names.
  hostPosts(JSON.stringify({ reply: 2, error: "Command no_such_command not found" }));
  hostPosts(JSON.stringify({ reply: 1, value: "0.4.5" }));
  assert.equal(await version, "0.4.5");
  await assert.rejects(missing, (error) => error === "Command no_such_command not found");
});

test("a null value resolves, and an answer is taken once", async () => {
  const { ipc, hostPosts } = load();
  const nothing = ipc.invoke("open_url", { url: "https://example.com/" });
  hostPosts(JSON.stringify({ reply: 1, value: null }));
  hostPosts(JSON.stringify({ reply: 1, error: "late" }));
  assert.equal(await nothing, null);
});

test("events reach the callback they name; other messages are ignored", async () => {
  const { ipc, hostPosts } = load();
  const seen = [];
  const callback = ipc.registerCallback((message) => seen.push(message));
  const message = { event: "node-install-log", id: 4, payload: "line" };
  hostPosts(JSON.stringify({ callback, message }));
  hostPosts(JSON.stringify({ callback: callback + 1, message }));
  hostPosts("not json");
  hostPosts({ reply: 1, value: "an object, not the host's text" });
  ipc.unregisterCallback(callback);
  hostPosts(JSON.stringify({ callback, message }));
  // The page's objects belong to the page's own realm: compared by their content.
  assert.equal(JSON.stringify(seen), JSON.stringify([message]));
});

test("arguments that cannot be sent reject without posting", async () => {
  const { ipc, posted } = load();
  const circular = {};
  circular.self = circular;
  await assert.rejects(ipc.invoke("x", circular), (error) => typeof error === "string");
  assert.deepEqual(posted, []);
});

test("frames and pages of other origins get no bridge", () => {
  assert.equal(load({ topFrame: false }).ipc, undefined);
  assert.equal(load({ origin: "https://example.com" }).ipc, undefined);
  assert.equal(load({ origin: "http://velmarinx.localhost.example.com" }).ipc, undefined);
});
