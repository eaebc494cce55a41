// A private X server per test file, so tests never draw on (or depend on) a real display.
import { spawnTied } from "./tied_child.mjs";

/** `blackRoot`: the screen around windows black instead of the server's grey weave, for tests that read pixels. */
export async function startDisplay({ blackRoot = false } = {}) {
  // -displayfd lets the server pick a free display number itself and report it once it
  // accepts connections, so parallel runs cannot race for the same number.
  const args = ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"];
  if (blackRoot) args.push("-br");
  const child = spawnTied("Xvfb", args, { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));

  const number = await new Promise((resolve, reject) => {
    let text = "";
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    child.once("error", reject);
    child.once("exit", (code, signal) =>
      reject(new Error(`Xvfb ended before it was ready (${code ?? signal}): ${stderr}`)),
    );
  });

  return {
    display: `:${number}`,
    pid: child.pid,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    },
  };
}
