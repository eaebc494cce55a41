// Start-up benchmark: starts the program and a bare WebKitGTK window through WebKitWebDriver and
// reads when each page first painted content (the page's own first-contentful-paint, as wall
// time from the session request) and the memory (PSS) of the program and all its child
// processes once the page settled.
//
// Each program has a profile (HOME and XDG folders) of its own. Its first start there is
// reported apart: every cache is cold then, the GL shader cache included, which a shared profile
// would warm for whichever program ran second. The later starts alternate between the programs,
// so both see the same machine.
//
// The program's first content is the welcome screen, which shows once the status read answers;
// that read asks npm for Velmarin's newest version, which takes npm's own start-up and the
// registry's answer. The programs therefore run without npm on their PATH, so that the figure is
// the page's own start; the status read with npm is timed on its own.
//
// node startup.mjs RUNS
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { bare, bin, freshProfile, machineLoad, median, program, startSession, treePss, verdict } from "./lib.mjs";

const runs = Number(process.argv[2] ?? 5);
// A PATH with nothing on it: neither npm nor Velmarin is found, so the status read answers at once.
const quietPath = mkdtempSync(path.join(os.tmpdir(), "velmarinx-bench-path-"));

const FIRST_PAINT = `const done = arguments[0];
  const look = () => {
    const paint = performance.getEntriesByName("first-contentful-paint")[0];
    if (paint) done(performance.timeOrigin + paint.startTime); else setTimeout(look, 20);
  };
  look();`;

async function measure(target, profile) {
  const session = await startSession(target, { ...profile.env, PATH: quietPath });
  try {
    const paintedAt = await session.run(FIRST_PAINT);
    await sleep(1000);
    return { paint: paintedAt - session.started, pss: treePss(session.pid) };
  } finally {
    await session.close();
  }
}

function statusReadMs() {
  const profile = freshProfile();
  try {
    const started = process.hrtime.bigint();
    execFileSync(path.join(bin, "velmarinx-invoke"), ["check_velmarin_status"], {
      env: { ...process.env, ...profile.env },
      stdio: "ignore",
    });
    return Number(process.hrtime.bigint() - started) / 1e6;
  } finally {
    profile.remove();
  }
}

const targets = [program, bare];
const profiles = new Map(targets.map((t) => [t, freshProfile()]));
const first = new Map();
const warm = new Map(targets.map((t) => [t, []]));
try {
  for (const target of targets) first.set(target, await measure(target, profiles.get(target)));
  for (let run = 0; run < runs; run++)
    for (const target of targets) warm.get(target).push(await measure(target, profiles.get(target)));
} finally {
  for (const profile of profiles.values()) profile.remove();
}

const row = (label, target, paint, pss) =>
  console.log(
    `${label.padEnd(12)} ${target.name.padEnd(14)} first paint ${String(Math.round(paint)).padStart(5)} ms   memory ${(pss / 1024).toFixed(1).padStart(6)} MB`,
  );
console.log(`start to first contentful paint, PSS of all processes (${machineLoad()})`);
for (const target of targets) row("first start", target, first.get(target).paint, first.get(target).pss);
const warmPaint = (t) => median(warm.get(t).map((s) => s.paint));
const warmPss = (t) => median(warm.get(t).map((s) => s.pss));
for (const target of targets) row(`warm (${runs})`, target, warmPaint(target), warmPss(target));

console.log(`first paint, first start: ${verdict(first.get(program).paint / first.get(bare).paint, 1.1)}`);
console.log(`first paint, warm:        ${verdict(warmPaint(program) / warmPaint(bare), 1.1)}`);
const extraMb = (warmPss(program) - warmPss(bare)) / 1024;
console.log(`memory, warm:             bare + ${extraMb.toFixed(1)} MB (goal bare + 20 MB): ${extraMb <= 20 ? "met" : "NOT met"}`);
console.log(`status read with npm on PATH (the loading spinner's time, not the page's): ${Math.round(statusReadMs())} ms`);
