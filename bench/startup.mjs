// Start-up benchmark: starts each program through WebKitWebDriver on the display in $DISPLAY,
// reads when its page first painted something (the page's own first-contentful-paint, as wall
// time) and the memory (PSS) of the program and all its child processes once the page settled.
// Programs alternate run by run, so both see the same machine. Not a test: it prints numbers.
//
// node startup.mjs RUNS NAME=BINARY:BROWSER_NAME ...
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

const [runsText, ...programs] = process.argv.slice(2);
const runs = Number(runsText);
const port = 4900 + Math.floor(Math.random() * 500);
const base = `http://127.0.0.1:${port}`;

async function webdriver(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

function children() {
  const byParent = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const parent = Number(fields[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  return byParent;
}

// PSS of a process and all its descendants, in kB.
function treePss(pid) {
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

function programPid(driverPid, binary) {
  const pending = [...(children().get(driverPid) ?? [])];
  while (pending.length > 0) {
    const pid = pending.shift();
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === binary) return pid;
    } catch {
      continue;
    }
    pending.push(...(children().get(pid) ?? []));
  }
  throw new Error(`${binary} is not running`);
}

async function measure(binary, browserName) {
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
  try {
    for (let i = 0; i < 100; i++) {
      try {
        await webdriver("GET", "/status");
        break;
      } catch {
        await sleep(50);
      }
    }
    const started = Date.now();
    const session = await webdriver("POST", "/session", {
      capabilities: { alwaysMatch: { browserName, "webkitgtk:browserOptions": { binary, args: [] } } },
    });
    const id = session.sessionId;
    const paintedAt = await webdriver("POST", `/session/${id}/execute/async`, {
      script: `const done = arguments[0];
        const look = () => {
          const paint = performance.getEntriesByName("first-contentful-paint")[0];
          if (paint) done(performance.timeOrigin + paint.startTime); else setTimeout(look, 20);
        };
        look();`,
      args: [],
    });
    await sleep(1000);
    const pss = treePss(programPid(driver.pid, binary));
    await webdriver("DELETE", `/session/${id}`).catch(() => {});
    return { paint: paintedAt - started, pss };
  } finally {
    driver.kill();
    await sleep(200);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = new Map(programs.map((p) => [p, []]));
for (let run = 0; run < runs; run++) {
  for (const program of programs) {
    const [, spec] = program.split(/=(.*)/s);
    const [binary, browserName] = spec.split(":");
    results.get(program).push(await measure(binary, browserName));
  }
}
console.log(`start to first contentful paint and PSS of all processes, median of ${runs} runs`);
for (const [program, samples] of results) {
  const name = program.split("=")[0];
  const paint = median(samples.map((s) => s.paint));
  const pss = median(samples.map((s) => s.pss));
  console.log(`${name.padEnd(14)} first paint ${String(Math.round(paint)).padStart(5)} ms   memory ${(pss / 1024).toFixed(1).padStart(6)} MB`);
}
