// The window's first frames, as the screen shows them: the theme's dark background from the
// moment the window maps, never the toolkit's light default while the page is on its way.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, test } from "node:test";
import { startDisplay } from "./support/display.mjs";
import { programPath } from "./support/paths.mjs";
import { createSandbox } from "./support/sandbox.mjs";
import { spawnTied } from "./support/tied_child.mjs";

const sampler = path.join(import.meta.dirname, "support", "x11_window.py");
const SAMPLE_SECONDS = 6;

let server;
before(async () => {
  server = await startDisplay({ blackRoot: true });
});
after(() => server?.stop());

/** Samples the window's area from before the program starts until SAMPLE_SECONDS later. */
async function sampleStart(env) {
  const frames = [];
  const sampling = spawnTied("python3", [sampler, "frames", String(SAMPLE_SECONDS), "800", "600"], {
    env,
    stdio: ["ignore", "pipe", "inherit"],
  });
  let pending = "";
  let firstFrame;
  const samplingStarted = new Promise((resolve) => (firstFrame = resolve));
  sampling.stdout.on("data", (chunk) => {
    pending += chunk;
    const lines = pending.split("\n");
    pending = lines.pop();
    for (const line of lines) frames.push(JSON.parse(line));
    if (frames.length > 0) firstFrame();
  });
  const sampled = new Promise((resolve) => sampling.once("exit", resolve));
  // The program starts once the bare screen has been sampled, so no frame of it is missed.
  await Promise.race([samplingStarted, sampled]);
  const program = spawnTied(programPath, [], { env, stdio: "ignore" });
  try {
    assert.equal(await sampled, 0, "the sampler failed");
  } finally {
    const exited = new Promise((resolve) => program.once("exit", resolve));
    program.kill("SIGKILL");
    await exited;
  }
  return frames;
}

test("from its first frame the window shows the theme's dark background, never a light one", async (t) => {
  const sandbox = await createSandbox();
  t.after(() => sandbox.remove());
  const frames = await sampleStart(sandbox.env({ display: server.display }));

  // The window came up over the sampled area within the sampling: no bare screen is left.
  assert.ok(frames.length > 20, `only ${frames.length} samples`);
  assert.equal(frames[0].black, 1, "the first sample is not of the bare screen");
  assert.equal(frames.at(-1).black, 0, `the window never covered the area: ${JSON.stringify(frames.at(-1))}`);
  // The whole welcome page has a few light points (its text); a light background has most.
  const flashes = frames.filter((frame) => frame.light > 0.25);
  assert.deepEqual(flashes, [], `light frames at ${flashes.map((frame) => frame.ms).join(", ")} ms`);
});
