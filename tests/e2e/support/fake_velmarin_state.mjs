// Reads and steers the fake Velmarin command line of a `sandboxWithVelmarin` sandbox.
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";

/** Writes the JSON file with the members of `changes` put over those it held. */
async function mergeIntoJsonFile(file, changes) {
  const held = JSON.parse(await readFile(file, "utf8"));
  await writeFile(file, JSON.stringify({ ...held, ...changes }));
}

/** Sets the fake's behaviour of each subcommand of `commands` (cli.mjs), keeping its port and lifetime. */
export function setFakeBehaviour(box, commands) {
  return changeBehaviour(box, { commands });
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
export function changeBehaviour(box, changes) {
  return mergeIntoJsonFile(path.join(box.fakeState, "behaviour.json"), changes);
}

/** Adds `extras` to the sandbox's test profile. */
export function extendProfile(box, extras) {
  return mergeIntoJsonFile(box.profileFile, extras);
}
