// Reads and steers the fake Velmarin command line of a `sandboxWithVelmarin` sandbox.
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";

/** Sets the fake's behaviour of each subcommand of `commands` (cli.mjs), keeping its port and lifetime. */
export async function setFakeBehaviour(box, commands) {
  const file = path.join(box.fakeState, "behaviour.json");
  const settings = JSON.parse(await readFile(file, "utf8"));
  await writeFile(file, JSON.stringify({ ...settings, commands }));
}

/** The argument lists of every call the fake has had so far, in the order they started. */
export async function fakeCalls(box) {
  let text;
  try {
    text = await readFile(path.join(box.fakeState, "calls.jsonl"), "utf8");
  } catch (error) {
    if (error.code === "ENOENT") return [];
    throw error;
  }
  return text
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => JSON.parse(line))
    .filter((record) => record.event === "start")
    .map(({ name, argv }) => [name, ...argv]);
}

/** Every call of the fake's programs so far, each as "name arg arg...", in the order they began. */
export async function fakeCallLines(box) {
  return (await fakeCalls(box)).map((call) => call.join(" "));
}

/** Merges `changes` into the fake's behaviour file. */
export async function changeBehaviour(box, changes) {
  const file = path.join(box.fakeState, "behaviour.json");
  const settings = JSON.parse(await readFile(file, "utf8"));
  await writeFile(file, JSON.stringify({ ...settings, ...changes }));
}

/** Adds `extras` to the sandbox's test profile. */
export async function extendProfile(box, extras) {
  const profile = JSON.parse(await readFile(box.profileFile, "utf8"));
  await writeFile(box.profileFile, JSON.stringify({ ...profile, ...extras }));
}
