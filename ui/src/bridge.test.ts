import { describe, expect, it, vi } from "vitest";
import { invoke, listen } from "./bridge";
import { installFakeIpc } from "./testing/fakeIpc";

describe("invoke", () => {
  it("passes the name and arguments and resolves with the value", async () => {
    const { ipc } = installFakeIpc((cmd, args) => ({ cmd, args }));
    await expect(invoke("check_environment", { checkId: "os" })).resolves.toEqual({
      cmd: "check_environment",
      args: { checkId: "os" },
    });
    expect(ipc.invoke).toHaveBeenCalledWith("check_environment", { checkId: "os" });
  });

  it.each([
    ["an unknown command", "Command nope_nope not found"],
    ["a command body", "not implemented yet: install_node"],
  ])("rejects with the plain error text of %s", async (_label, text) => {
    installFakeIpc(() => {
      throw text;
    });
    await expect(invoke("verify_node_npm")).rejects.toBe(text);
  });

  it("rejects with a text when the channel is missing", async () => {
    await expect(invoke("verify_node_npm")).rejects.toBe("The command channel is not available");
  });
});

describe("listen", () => {
  function listeningIpc() {
    return installFakeIpc((cmd) => {
      if (cmd === "plugin:event|listen") return 42;
      if (cmd === "plugin:event|unlisten") return null;
      throw `unexpected ${cmd}`;
    });
  }

  it("subscribes with the callback number and hands each event to the handler", async () => {
    const fake = listeningIpc();
    const handler = vi.fn();
    await listen("node-install-progress", handler);

    const callbackId = fake.ipc.registerCallback.mock.results[0].value as number;
    expect(fake.ipc.invoke).toHaveBeenCalledWith("plugin:event|listen", {
      event: "node-install-progress",
      target: { kind: "Any" },
      handler: callbackId,
    });

    fake.emit(callbackId, "node-install-progress", 42, { percent: 10 });
    fake.emit(callbackId, "node-install-progress", 42, { percent: 20 });
    expect(handler.mock.calls).toEqual([
      [{ event: "node-install-progress", id: 42, payload: { percent: 10 } }],
      [{ event: "node-install-progress", id: 42, payload: { percent: 20 } }],
    ]);
  });

  it("unlistens once: the handler stops, the callback is dropped and the listener removed", async () => {
    const fake = listeningIpc();
    const handler = vi.fn();
    const unlisten = await listen("velmarin-install-log", handler);
    const callbackId = fake.ipc.registerCallback.mock.results[0].value as number;

    unlisten();
    unlisten();
    fake.emit(callbackId, "velmarin-install-log", 42, "late line");

    expect(handler).not.toHaveBeenCalled();
    expect(fake.ipc.unregisterCallback).toHaveBeenCalledTimes(1);
    expect(fake.ipc.unregisterCallback).toHaveBeenCalledWith(callbackId);
    const unlistens = fake.ipc.invoke.mock.calls.filter(([cmd]) => cmd === "plugin:event|unlisten");
    expect(unlistens).toEqual([["plugin:event|unlisten", { event: "velmarin-install-log", eventId: 42 }]]);
  });

  it("drops the callback and rejects with the text when subscribing is refused", async () => {
    const fake = installFakeIpc(() => {
      throw "plugin:event|listen not allowed";
    });
    await expect(listen("node-install-log", vi.fn())).rejects.toBe("plugin:event|listen not allowed");
    expect(fake.callbacks.size).toBe(0);
  });

  it("keeps a failed unlisten from surfacing as an unhandled rejection", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const fake = installFakeIpc((cmd) => {
      if (cmd === "plugin:event|listen") return 7;
      throw "window is gone";
    });
    const unlisten = await listen("node-install-log", vi.fn());
    unlisten();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith("[bridge] unlisten failed:", "window is gone"));
    expect(fake.callbacks.size).toBe(0);
    warn.mockRestore();
  });
});
