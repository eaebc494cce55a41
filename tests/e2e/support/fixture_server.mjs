// The loopback fixture server (http_server.py) for a test, with answers the test changes while
// the program keeps the addresses it was given at start.
import { mkdir, rename, writeFile } from "node:fs/promises";
import path from "node:path";
import { createInterface } from "node:readline";
import { repoRoot } from "./paths.mjs";
import { spawnTied } from "./tied_child.mjs";

const SERVER = path.join(repoRoot, "tests", "fixtures", "http_server.py");

/**
 * Starts the server with its files in `folder` and `args` added to its command line. Resolves with
 * its HTTPS and plain origins, its CA file, `dynamic(name)` (the HTTPS address of a dynamic
 * answer), `answer(answers)` (replaces every dynamic answer: {NAME: {status, delayMs, stall}})
 * and `stop`.
 */
export async function startFixtureServer(folder, { args = [], answers = {} } = {}) {
  await mkdir(folder, { recursive: true });
  const answersFile = path.join(folder, "answers.json");
  // Whole or not at all: the server reads the file at every request.
  const answer = async (value) => {
    await writeFile(`${answersFile}.part`, JSON.stringify(value));
    await rename(`${answersFile}.part`, answersFile);
  };
  await answer(answers);

  const serverArgs = [SERVER, "--tls-dir", path.join(folder, "tls"), "--dynamic", answersFile, ...args];
  const server = spawnTied("python3", serverArgs, { stdio: ["ignore", "pipe", "inherit"] });
  const stop = () => {
    if (server.exitCode === null && server.signalCode === null) server.kill("SIGTERM");
  };
  try {
    const first = await new Promise((resolve, reject) => {
      createInterface({ input: server.stdout }).once("line", resolve);
      server.once("exit", (code) => reject(new Error(`the fixture server ended (${code}) before it listened`)));
    });
    const { http, https, caFile } = JSON.parse(first);
    const origin = `https://127.0.0.1:${https}`;
    return {
      origin,
      pid: server.pid,
      plainOrigin: `http://127.0.0.1:${http}`,
      caFile,
      dynamic: (name) => `${origin}/dynamic/${name}`,
      answer,
      stop,
    };
  } catch (error) {
    stop();
    throw error;
  }
}
