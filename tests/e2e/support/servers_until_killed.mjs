// A stand-in for an end-to-end test process, for the harness's own test: brings up the X server,
// WebKitWebDriver and a fixture server as the suites do, prints their process ids as one JSON
// line, and waits to be killed.
import { mkdtemp } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { startDisplay } from "./display.mjs";
import { startDriver } from "./driver.mjs";
import { startFixtureServer } from "./fixture_server.mjs";

const folder = await mkdtemp(path.join(os.tmpdir(), "velmarinx-harness-"));
const display = await startDisplay();
const driver = await startDriver({ ...process.env, DISPLAY: display.display });
const server = await startFixtureServer(path.join(folder, "server"));
console.log(JSON.stringify({ xvfb: display.pid, driver: driver.pid, server: server.pid }));
// Stays until killed: a timer keeps the event loop alive.
setInterval(() => {}, 60000);
