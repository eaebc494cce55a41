// Bridge benchmark: the round trip of one call from the page to native code and back, one after
// another and 200 at once, in the program and in the bare WebKitGTK window, whose "echo" script
// message handler answers at once on the main thread.
//
// The program is measured with two calls: a framework command ("plugin:app|version"), answered
// on the main thread like the bare echo, and a program command (check_environment "os"), which
// runs as a task on a thread of its own and answers through the main-thread queue.
//
// The welcome screen's animations run all the time and keep WebKit drawing frames (GL in
// software under Xvfb), which slows every message of the page, whatever answers it; the bare page
// has none. Each program call is therefore also measured with the page's animations paused, which
// leaves the bridge's own cost.
//
// Page timers are coarse, so a sequential figure is the mean of a batch of calls one after the
// other; the figure printed is the median over the batches.
//
// node bridge.mjs
import { setTimeout as sleep } from "node:timers/promises";
import { bare, freshProfile, machineLoad, median, program, startSession, verdict } from "./lib.mjs";

const BATCHES = 40;
const BATCH = 25;
const PARALLEL = 200;
const PARALLEL_ROUNDS = 10;

// Runs in the page: `call()` makes one round trip; answers the batch means and the parallel times.
const measure = (call, still) => `const [batches, batch, parallel, rounds, done] = arguments;
  const call = ${call};
  const paused = ${still ? "document.getAnimations().filter((a) => a.playState === \"running\")" : "[]"};
  for (const animation of paused) animation.pause();
  (async () => {
    for (let i = 0; i < 50; i++) await call();
    const means = [];
    for (let b = 0; b < batches; b++) {
      const started = performance.now();
      for (let i = 0; i < batch; i++) await call();
      means.push((performance.now() - started) / batch);
    }
    const wholes = [];
    for (let r = 0; r < rounds; r++) {
      const started = performance.now();
      await Promise.all(Array.from({ length: parallel }, () => call()));
      wholes.push(performance.now() - started);
    }
    return { means, wholes };
  })().then(done, (error) => done({ error: String(error) })).finally(() => {
    for (const animation of paused) animation.play();
  });`;

// The page policy forbids eval, so each call's text is part of the script WebDriver runs.
const FRAMEWORK_CALL = `() => window.__VELMARINX_IPC__.invoke("plugin:app|version")`;
const PROGRAM_CALL = `() => window.__VELMARINX_IPC__.invoke("check_environment", { checkId: "os" })`;
const CALLS = [
  { target: bare, label: "bare echo", call: `() => window.webkit.messageHandlers.echo.postMessage("x")` },
  { target: program, label: "framework command", call: FRAMEWORK_CALL },
  { target: program, label: "program command", call: PROGRAM_CALL },
  { target: program, label: "framework, still", call: FRAMEWORK_CALL, still: true },
  { target: program, label: "program, still", call: PROGRAM_CALL, still: true },
];

const WAIT_FOR_PAGE = `const done = arguments[0];
  const look = () => (document.readyState === "complete" ? done(true) : setTimeout(look, 20));
  look();`;

// Both windows stay open and take turns, a few batches each, so that both see the same machine;
// each is left to finish its own start first.
const ROUNDS = 5;
const profiles = [bare, program].map(() => freshProfile());
const sessions = new Map();
const samples = new Map(CALLS.map((c) => [c.label, { means: [], wholes: [] }]));
try {
  for (const [i, target] of [bare, program].entries()) {
    const session = await startSession(target, profiles[i].env);
    sessions.set(target, session);
    await session.run(WAIT_FOR_PAGE);
  }
  await sleep(2000);
  for (let round = 0; round < ROUNDS; round++) {
    for (const entry of CALLS) {
      const answer = await sessions
        .get(entry.target)
        .run(measure(entry.call, entry.still), BATCHES / ROUNDS, BATCH, PARALLEL, Math.ceil(PARALLEL_ROUNDS / ROUNDS));
      if (answer.error) throw new Error(`${entry.label}: ${answer.error}`);
      samples.get(entry.label).means.push(...answer.means);
      samples.get(entry.label).wholes.push(...answer.wholes);
    }
  }
} finally {
  for (const session of sessions.values()) await session.close();
  for (const profile of profiles) profile.remove();
}
const results = new Map(
  [...samples].map(([label, s]) => [label, { sequential: median(s.means), parallel: median(s.wholes) }]),
);

console.log(`bridge round trip (${machineLoad()}); "still": the page's animations paused`);
console.log(`${"".padEnd(18)} sequential median   ${PARALLEL} in parallel (median of ${ROUNDS * Math.ceil(PARALLEL_ROUNDS / ROUNDS)})`);
for (const [label, r] of results)
  console.log(`${label.padEnd(18)} ${r.sequential.toFixed(3).padStart(8)} ms        ${r.parallel.toFixed(1).padStart(8)} ms`);
const base = results.get("bare echo");
for (const label of ["framework command", "program command", "framework, still", "program, still"]) {
  const r = results.get(label);
  console.log(`${label}, sequential: ${verdict(r.sequential / base.sequential, 1.1)}`);
  console.log(`${label}, ${PARALLEL} in parallel: ${(r.parallel / base.parallel).toFixed(2)} x the bare echo`);
}
