// Per-test folders and the test profile, so the program never sees the real user's home.
import { mkdtemp, mkdir, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";

// The discard port: nothing listens on it here, so a connection is refused at once.
const CLOSED_LOOPBACK_PROXY = "http://127.0.0.1:9";

export async function createSandbox(profileExtras = {}) {
  const root = await mkdtemp(path.join(os.tmpdir(), "velmarinx-e2e-"));
  const dirs = {
    home: path.join(root, "home"),
    data: path.join(root, "data"),
    config: path.join(root, "config"),
    cache: path.join(root, "cache"),
    runtime: path.join(root, "runtime"),
    tmp: path.join(root, "tmp"),
  };
  for (const dir of Object.values(dirs)) await mkdir(dir, { mode: 0o700 });

  const openedUrlsFile = path.join(root, "opened-urls.txt");
  const profileFile = path.join(root, "test-profile.json");
  await writeFile(profileFile, JSON.stringify({ openedUrlsFile, ...profileExtras }, null, 2));

  return {
    root,
    dirs,
    openedUrlsFile,
    profileFile,

    /** The program's whole environment: nothing of the caller's own session leaks in. */
    env({ display } = {}) {
      const env = {
        PATH: process.env.PATH ?? "/usr/bin:/bin",
        LANG: "C.UTF-8",
        HOME: dirs.home,
        XDG_DATA_HOME: dirs.data,
        XDG_CONFIG_HOME: dirs.config,
        XDG_CACHE_HOME: dirs.cache,
        XDG_RUNTIME_DIR: dirs.runtime,
        TMPDIR: dirs.tmp,
        VELMARINX_TEST_PROFILE: profileFile,
        // Software rendering without DMA-BUF is what Xvfb can offer; no accessibility bus exists.
        WEBKIT_DISABLE_DMABUF_RENDERER: "1",
        NO_AT_BRIDGE: "1",
        // Whatever the page or the program asks of a remote host (the version check, the maker
        // site's images) goes to a loopback port where nothing listens, and fails there;
        // loopback servers of the tests are reached directly.
        http_proxy: CLOSED_LOOPBACK_PROXY,
        https_proxy: CLOSED_LOOPBACK_PROXY,
        no_proxy: "127.0.0.1,localhost,::1",
      };
      if (display) env.DISPLAY = display;
      return env;
    },

    /** Addresses the opener handed to the browser, one a line, in order. */
    async openedUrls() {
      try {
        return (await readFile(openedUrlsFile, "utf8")).split("\n").filter((line) => line !== "");
      } catch (error) {
        if (error.code === "ENOENT") return [];
        throw error;
      }
    },

    remove() {
      return rm(root, { recursive: true, force: true });
    },
  };
}
