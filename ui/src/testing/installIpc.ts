// The native side as the install screens' tests need it: mirror lists, latencies, event
// subscription, and whatever else a test answers.
import type { MirrorConfig } from "../commands";
import { installFakeIpc } from "./fakeIpc";

export const MIRROR_CONFIG: MirrorConfig = {
  version: 1,
  updated_at: "",
  node_mirrors: [
    { name: "mirror.aliyun", url: "https://node-a.test/", enabled: true },
    { name: "mirror.tencent", url: "https://node-b.test/", enabled: true },
    { name: "mirror.tsinghua", url: "https://node-c.test/", enabled: false },
  ],
  npm_mirrors: [
    { name: "mirror.npmmirror", url: "https://npm-a.test/", enabled: true },
    { name: "mirror.official", url: "https://npm-b.test/", enabled: true },
  ],
  nvm_install_script: null,
  node_version: null,
};

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

/** Latencies by URL; a URL without one never answers until the test ends. */
export function installIpc(answers: Answers, latencies: Record<string, number | null> = {}) {
  let nextEvent = 1;
  return installFakeIpc((cmd, args = {}) => {
    const named = answers[cmd];
    if (named) return named(args as Record<string, unknown>);
    switch (cmd) {
      case "plugin:event|listen":
        return nextEvent++;
      case "plugin:event|unlisten":
        return null;
      case "fetch_mirror_config":
        return MIRROR_CONFIG;
      case "test_mirror_latency": {
        const latency = latencies[(args as { url: string }).url];
        if (latency === undefined) return new Promise(() => undefined);
        if (latency === null) throw "operation timed out";
        return latency;
      }
      default:
        throw `unexpected ${cmd}`;
    }
  });
}
