// Environment-check benchmark: the six checks of the welcome step, each alone and all six at
// once, called from the program's page as the checking screen calls them. All six at once
// should take about as long as the slowest alone: they share nothing.
//
// The network check asks a loopback server of this script (through the test profile), so the
// figure does not depend on the internet. The tool checks find whatever this machine has on its
// PATH (node, npm, git).
//
// node checks.mjs
import { writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { freshProfile, machineLoad, median, program, startSession, verdict } from "./lib.mjs";

const CHECKS = ["os", "node", "npm", "git", "disk", "network"];
const ROUNDS = 5;

const site = http.createServer((request, response) => response.end("ok"));
await new Promise((resolve) => site.listen(0, "127.0.0.1", resolve));
const profile = freshProfile();
const profileFile = path.join(profile.home, "test-profile.json");
writeFileSync(
  profileFile,
  JSON.stringify({ endpoints: { "speedTestSite.aliyun": `http://127.0.0.1:${site.address().port}/` } }),
);

// Runs in the page: answers each round's wall time of the given checks started together.
const TIME_CHECKS = `const [ids, rounds, done] = arguments;
  (async () => {
    const times = [];
    for (let r = 0; r < rounds; r++) {
      const started = performance.now();
      await Promise.all(ids.map((checkId) => window.__VELMARINX_IPC__.invoke("check_environment", { checkId })));
      times.push(performance.now() - started);
    }
    done({ times });
  })().catch((error) => done({ error: String(error) }));`;

const alone = new Map();
let together;
const session = await startSession(program, {
  ...profile.env,
  VELMARINX_TEST_PROFILE: profileFile,
  no_proxy: "127.0.0.1,localhost,::1",
});
try {
  const time = async (ids) => {
    const answer = await session.run(TIME_CHECKS, ids, ROUNDS);
    if (answer.error) throw new Error(`${ids.join(", ")}: ${answer.error}`);
    return median(answer.times);
  };
  await time(CHECKS); // the first round fills the file cache for every tool
  for (const id of CHECKS) alone.set(id, await time([id]));
  together = await time(CHECKS);
} finally {
  await session.close();
  profile.remove();
  site.close();
}

console.log(`environment checks, median of ${ROUNDS} rounds (${machineLoad()})`);
for (const [id, ms] of alone) console.log(`${id.padEnd(8)} alone ${ms.toFixed(0).padStart(6)} ms`);
const [slowest, slowestMs] = [...alone].reduce((a, b) => (b[1] > a[1] ? b : a));
console.log(`all six together ${together.toFixed(0).padStart(6)} ms; the slowest alone, ${slowest}, ${slowestMs.toFixed(0)} ms`);
console.log(`together against the slowest alone: ${verdict(together / slowestMs, 1.2)}`);
