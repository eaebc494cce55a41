// Idle benchmark: the CPU the program takes while it only shows a screen, the welcome screen and
// the dashboard (gateway running). Each page is measured while its window has the focus; with
// every animation paused by the benchmark itself, the floor to hold the others against; while
// another window has the focus; and, for the figure before the page paused anything, unfocused
// with the page's mark of it taken off. The figure is the CPU time of the program and all its
// processes (WebKit's web and network processes) over 10 s, in cores (1.00 = one core busy).
//
// Focus on a bare X server: with no window manager, a window has the keyboard focus when the X
// server gives it; a small window of our own (focus_thief.c) takes it, as a click into another
// application would, and gives it back when it ends.
//
// The dashboard's machine is the end-to-end tests' fake Velmarin (installed, its gateway started
// from the dashboard on a free loopback port); the welcome screen's has no Velmarin.
//
// node idle.mjs
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { dashboardMachine, welcomeMachine } from "./idle_machines.mjs";
import { bin, machineLoad, program, startSession } from "./lib.mjs";

const WINDOW_MS = 10_000;
const TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

/** CPU ticks (user and system) of `pid` and every process below it. */
function treeTicks(pid) {
  const byParent = new Map();
  const ticks = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, "utf8").split(") ")[1].split(" ");
      const parent = Number(fields[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(entry));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  const pending = [pid];
  while (pending.length > 0) {
    const current = pending.pop();
    total += ticks.get(current) ?? 0;
    pending.push(...(byParent.get(current) ?? []));
  }
  return total;
}

/** The program's CPU over WINDOW_MS, in cores. */
async function cores(session) {
  const before = treeTicks(session.pid);
  await sleep(WINDOW_MS);
  return (treeTicks(session.pid) - before) / TICKS / (WINDOW_MS / 1000);
}

/** Runs a page script and gives its value. */
const read = (session, body) => session.run(`const done = arguments[arguments.length - 1]; done((() => { ${body} })());`);

function waitInPage(session, condition, what) {
  return session.run(
    `const done = arguments[0];
     const started = Date.now();
     const look = () => { if (${condition}) done(true); else if (Date.now() - started > 60000) done(false); else setTimeout(look, 50); };
     look();`,
  ).then((ok) => {
    if (!ok) throw new Error(`timed out waiting for ${what}`);
  });
}

/** A window of our own holding the focus until `release()`. */
async function takeFocus() {
  const thief = spawn(path.join(bin, "focus-thief"), [], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((resolve, reject) => {
    thief.stdout.once("data", resolve);
    thief.once("exit", (code) => reject(new Error(`focus-thief ended with ${code}`)));
  });
  return {
    release: async () => {
      thief.kill();
      await new Promise((resolve) => thief.once("exit", resolve));
    },
  };
}

const PAUSE_ALL = `const style = document.createElement("style");
  style.id = "bench-pause";
  style.textContent = "*, *::before, *::after { animation-play-state: paused !important; }";
  document.head.append(style); return true;`;

/** The page's state as the figures are taken: focused, and whether the page marked itself away. */
const attention = (session) =>
  read(session, `return [document.hasFocus(), document.documentElement.hasAttribute("data-window-away")];`);

async function measurePage(session) {
  await sleep(2000);
  const rows = {};
  rows.focused = { attention: await attention(session), cores: await cores(session) };
  await read(session, PAUSE_ALL);
  rows.paused = { attention: await attention(session), cores: await cores(session) };
  await read(session, `document.getElementById("bench-pause").remove(); return true;`);

  const focus = await takeFocus();
  try {
    await sleep(1000);
    rows.unfocused = { attention: await attention(session), cores: await cores(session) };
    // The page as it was before it paused anything: the mark taken off, nothing else changed.
    await read(session, `document.documentElement.removeAttribute("data-window-away"); return true;`);
    rows.unmarked = { attention: await attention(session), cores: await cores(session) };
  } finally {
    await focus.release();
  }
  return rows;
}

async function welcome() {
  const machine = await welcomeMachine();
  const session = await startSession(program, machine.env);
  try {
    await waitInPage(session, `document.querySelector(".welcome-start-btn")`, "the welcome screen");
    return await measurePage(session);
  } finally {
    await session.close();
    await machine.remove();
  }
}

async function dashboard() {
  const machine = await dashboardMachine();
  const session = await startSession(program, machine.env);
  try {
    await waitInPage(session, `document.querySelector(".dashboard-stopped-banner")`, "the dashboard");
    await read(session, `document.querySelector(".dashboard-btn-primary").click(); return true;`);
    await waitInPage(session, `document.querySelector(".dashboard-running-banner")`, "the running gateway");
    return await measurePage(session);
  } finally {
    await session.close();
    await machine.remove();
  }
}

const results = { "welcome screen": await welcome(), "dashboard, gateway running": await dashboard() };
console.log(`program CPU over ${WINDOW_MS / 1000} s, in cores (${machineLoad()})`);
for (const [page, rows] of Object.entries(results)) {
  for (const [state, { attention: [focused, away], cores: used }] of Object.entries(rows)) {
    const label = {
      focused: "focused",
      paused: "focused, animations paused",
      unfocused: "not focused",
      unmarked: "not focused, no pause (before)",
    }[state];
    console.log(`${page.padEnd(28)} ${label.padEnd(31)} ${used.toFixed(2).padStart(5)}   (page: hasFocus ${focused}, marked away ${away})`);
  }
}
