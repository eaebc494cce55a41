// Other processes' files under /proc, read the way a watcher must: a process may end between the
// listing and the read, or during the read (which then fails with ESRCH). Either way it is simply
// gone, and these never throw for it.
import { readdir, readFile } from "node:fs/promises";

/** The text of /proc/PID/NAME, or null when the process is gone (or not ours to read). */
export async function readProcessFile(pid, name) {
  try {
    return await readFile(`/proc/${pid}/${name}`, "utf8");
  } catch {
    return null;
  }
}

/** Every process id listed in /proc at the moment of the listing (some may be gone already). */
export async function listedProcessIds() {
  const entries = await readdir("/proc").catch(() => []);
  return entries.map(Number).filter((pid) => Number.isInteger(pid) && pid > 0);
}

/**
 * Whether `pid` still runs. A zombie has exited, only its parent's reaping is missing; but one
 * whose first thread has exited shows as a zombie while its other threads are still being torn
 * down (the thread count, the eighteenth field after the name, is above one): it still runs.
 */
export async function isRunning(pid) {
  const stat = await readProcessFile(pid, "stat");
  if (stat === null) return false;
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return fields[0] !== "Z" || Number(fields[17]) > 1;
}

/** The processes `pid` has started (of every one of its threads); none once it is gone. */
export async function childrenOf(pid) {
  const tasks = await readdir(`/proc/${pid}/task`).catch(() => []);
  const lists = await Promise.all(tasks.map((task) => readProcessFile(pid, `task/${task}/children`)));
  return lists.flatMap((list) => (list ?? "").split(" ").filter((child) => child !== "").map(Number));
}
