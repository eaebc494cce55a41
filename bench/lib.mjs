// What the benchmarks share: a program started through WebKitWebDriver on the display in
// $DISPLAY, a throw-away profile (HOME and XDG folders) per program, the memory of a process
// tree, and the figures printed. Benchmarks print numbers; they are not tests.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const root = path.resolve(import.meta.dirname, "..");
// The optimised build that WebKitWebDriver can drive (the "bench" preset); the test build's
// folder (build/bin) can be named instead.
export const bin = process.env.VELMARINX_BENCH_BIN ?? path.join(root, "build-bench/bin");
export const program = { name: "velmarinx", binary: path.join(bin, "velmarinx"), browserName: "velmarinx" };
export const bare = { name: "bare-webview", binary: path.join(bin, "bare-webview"), browserName: "bare-webview" };

/** A fresh HOME with its own XDG folders: a first start there has every cache cold. */
export function freshProfile() {
  const home = mkdtempSync(path.join(os.tmpdir(), "velmarinx-bench-"));
  return {
    home,
    env: {
      HOME: home,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      XDG_CONFIG_HOME: path.join(home, "config"),
    },
    remove: () => removeTree(home),
  };
}

// A program that just closed may still be writing its caches for a moment.
function removeTree(dir) {
  for (let attempt = 1; ; attempt++) {
    try {
      rmSync(dir, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt === 20) throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
    }
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * Starts `target` in a WebDriver session with `env` added to this process's environment.
 * Gives the session's calls, the wall time just before the session was asked for, and the
 * program's process id; `close()` ends both the session and the driver.
 */
export async function startSession(target, env = {}) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn(process.env.VELMARINX_WEBDRIVER ?? "/usr/bin/WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, ...env },
    stdio: "ignore",
  });
  const call = async (method, where, body) => {
    const response = await fetch(base + where, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${where}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  try {
    for (let i = 0; ; i++) {
      try {
        await call("GET", "/status");
        break;
      } catch (error) {
        if (i > 200) throw error;
        await sleep(25);
      }
    }
    const started = Date.now();
    const { sessionId } = await call("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          browserName: target.browserName,
          "webkitgtk:browserOptions": { binary: target.binary, args: [] },
        },
      },
    });
    await call("POST", `/session/${sessionId}/timeouts`, { script: 120000 });
    return {
      started,
      pid: programPid(driver.pid, target.binary),
      /** Runs `script` in the page as an async WebDriver script; `arguments` ends with `done`. */
      run: (script, ...args) => call("POST", `/session/${sessionId}/execute/async`, { script, args }),
      async close() {
        await call("DELETE", `/session/${sessionId}`).catch(() => {});
        driver.kill();
        await sleep(200);
      },
    };
  } catch (error) {
    driver.kill();
    throw error;
  }
}

function children() {
  const byParent = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  return byParent;
}

function programPid(driverPid, binary) {
  const byParent = children();
  const pending = [...(byParent.get(driverPid) ?? [])];
  while (pending.length > 0) {
    const pid = pending.shift();
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === binary) return pid;
    } catch {
      continue;
    }
    pending.push(...(byParent.get(pid) ?? []));
  }
  throw new Error(`${binary} is not running`);
}

/** PSS of a process and all its descendants, in kB. */
export function treePss(pid) {
  const byParent = children();
  let total = 0;
  const pending = [pid];
  while (pending.length > 0) {
    const current = pending.pop();
    try {
      const rollup = readFileSync(`/proc/${current}/smaps_rollup`, "utf8");
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {
      // the process ended meanwhile
    }
    pending.push(...(byParent.get(current) ?? []));
  }
  return total;
}

export const median = (values) => quantile(values, 0.5);

export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
}

/** "1.07 x (goal 1.10 x): met" */
export function verdict(ratio, goal) {
  return `${ratio.toFixed(2)} x (goal ${goal.toFixed(2)} x): ${ratio <= goal ? "met" : "NOT met"}`;
}

/** The machine's load when a benchmark ran, printed with its figures. */
export function machineLoad() {
  const [one, five] = os.loadavg();
  return `load average ${one.toFixed(1)} / ${five.toFixed(1)} (1 / 5 min) on ${os.cpus().length} cores`;
}
