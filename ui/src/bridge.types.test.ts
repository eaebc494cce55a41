import { describe, expect, it } from "vitest";
import { invoke, listen } from "./bridge";
import { installFakeIpc } from "./testing/fakeIpc";

// Each call below is a mistake the type check must refuse. An expected error that does not come
// fails `tsc` itself, so maps that stopped catching one of them break the build. At run time the
// bridge still hands every call over as written; the native side stays the judge of what it gets.
const refusedCalls: [string, () => Promise<unknown>][] = [
  // @ts-expect-error: no such command
  ["a misspelt command", () => invoke("install_nodes", { mirror: "m", method: "portable" })],
  // @ts-expect-error: the framework's own commands go through their helpers
  ["a framework command", () => invoke("plugin:app|version")],
  // @ts-expect-error: the key is checkId
  ["a misspelt key", () => invoke("check_environment", { checkID: "os" })],
  // @ts-expect-error: method is missing
  ["a missing key", () => invoke("install_node", { mirror: "m" })],
  // @ts-expect-error: open_url reads nothing but url
  ["an extra key", () => invoke("open_url", { url: "https://a.test", target: "_blank" })],
  // @ts-expect-error: a boolean is expected
  ["a wrong kind", () => invoke("uninstall_components", { uninstallVelmarin: true, uninstallNode: "true", uninstallGit: false })],
  // @ts-expect-error: install_node has arguments
  ["no arguments where some are read", () => invoke("install_node")],
  // @ts-expect-error: verify_node_npm reads none
  ["arguments where none are read", () => invoke("verify_node_npm", {})],
  // @ts-expect-error: no such event
  ["a misspelt event", () => listen("node-install-logs", () => undefined)],
  // @ts-expect-error: a log event carries a plain line
  ["a wrong payload", () => listen("node-install-log", (message) => message.payload.percent)],
  // @ts-expect-error: verify_node_npm resolves with a status record
  ["a wrong result", async () => (await invoke("verify_node_npm")).toUpperCase()],
];

describe("the typed bridge", () => {
  it.each(refusedCalls)("hands %s over unchanged at run time", async (_label, call) => {
    const { ipc } = installFakeIpc((cmd) => (cmd === "plugin:event|listen" ? 1 : { node_available: true }));
    await call().catch(() => undefined);
    expect(ipc.invoke).toHaveBeenCalledTimes(1);
  });
});
