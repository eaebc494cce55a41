import { act, fireEvent } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NodeNpmStatus } from "../commands";
import { useAppStore } from "../store/appStore";
import { emitEvent, listeners } from "../testing/fakeEvents";
import { deferred, renderApp } from "../testing/renderApp";
import { installIpc, type Answers } from "../testing/installIpc";
import { NodeInstallScreen } from "./NodeInstallScreen";

const both: NodeNpmStatus = { node_available: true, npm_available: true, node_version: "v22.16.0", npm_version: "10.9.2" };
const FAST = { "https://node-a.test/": 90, "https://node-b.test/": 30, "https://node-c.test/": 30 };

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const primary = () => document.querySelector(".nodeinstall-btn-primary") as HTMLButtonElement;
const previous = () => document.querySelector(".nodeinstall-btn-secondary") as HTMLButtonElement;
const rows = () => [...document.querySelectorAll(".nodeinstall-mirror")];
const logLines = () => [...document.querySelectorAll(".nodeinstall-log-entry")].map((e) => [e.classList[1], e.textContent]);

function show(answers: Answers = {}, latencies: Record<string, number | null> = FAST) {
  const fake = installIpc({ verify_node_npm: () => both, ...answers }, latencies);
  const rendered = renderApp(<NodeInstallScreen />, { path: "/node-install" });
  return { fake, ...rendered };
}

let userAgent: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  useAppStore.getState().resetAll();
  userAgent = vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (X11; Linux x86_64)");
});
afterEach(() => userAgent.mockRestore());

describe("NodeInstallScreen when Node.js is present", () => {
  it("confirms the version without a doubled v, offers Next, and verifies before moving on", async () => {
    useAppStore.setState({ nodeRequired: false, nodeVersion: "v22.16.0" });
    const { fake, router } = show();
    await settle();
    expect(document.querySelector(".nodeinstall-skip-text")?.textContent).toBe("已检测到 Node.js v22.16.0，跳过安装");
    expect(document.querySelector(".nodeinstall-methods")).toBeNull();
    expect(fake.ipc.invoke.mock.calls.some(([cmd]) => cmd === "test_mirror_latency")).toBe(false);
    expect([primary().textContent, primary().disabled, primary().classList.contains("btn-cta-glow")]).toEqual(["下一步", false, true]);

    fireEvent.click(primary());
    await settle();
    expect(router).toMatchObject({ path: "/velmarin-install", action: "PUSH" });
  });

  it.each([
    { found: { ...both, npm_available: false }, text: "npm 安装验证失败，请返回上一步重试或重启应用" },
    { found: { ...both, node_available: false }, text: "Node.js 安装验证失败，请返回上一步重试或重启应用" },
    { found: { ...both, node_available: false, npm_available: false }, text: "Node.js / npm 安装验证失败，请返回上一步重试或重启应用" },
  ])("stays with $text", async ({ found, text }) => {
    const { router } = show({ verify_node_npm: () => found });
    await settle();
    expect(document.querySelector(".nodeinstall-content")?.textContent).toBe("");
    fireEvent.click(primary());
    await settle();
    expect(document.querySelector(".nodeinstall-verify-error")?.textContent).toBe(text);
    expect(router.path).toBe("/node-install");
    expect(primary().disabled).toBe(false);
  });

  it("shows a failed verification's own text", async () => {
    show({
      verify_node_npm: () => {
        throw "Failed to run node: denied";
      },
    });
    await settle();
    fireEvent.click(primary());
    await settle();
    expect(document.querySelector(".nodeinstall-verify-error")?.textContent).toBe("Failed to run node: denied");
  });
});

describe("NodeInstallScreen when Node.js must be installed", () => {
  beforeEach(() => useAppStore.setState({ nodeRequired: true }));

  it("preselects the first mirror, then the speed test moves to the fastest, the earlier one on a tie", async () => {
    const measured = deferred<void>();
    show({
      test_mirror_latency: async (args) => {
        await measured.promise;
        return FAST[args.url as keyof typeof FAST];
      },
    });
    await settle();
    expect(useAppStore.getState().selectedMirror?.url).toBe("https://node-a.test/");
    expect(rows().map((row) => row.querySelector(".nodeinstall-mirror-latency")?.textContent)).toEqual(["未测试", "未测试", "未测试"]);
    const testButton = document.querySelector(".nodeinstall-speedtest-btn") as HTMLButtonElement;
    expect([testButton.textContent, testButton.disabled]).toEqual(["测速中...", true]);

    await act(async () => measured.resolve());
    await settle();
    expect(useAppStore.getState().selectedMirror?.url).toBe("https://node-b.test/");
    expect(rows().map((row) => row.className)).toEqual([
      "nodeinstall-mirror",
      "nodeinstall-mirror selected fastest",
      "nodeinstall-mirror",
    ]);
    expect(rows().map((row) => row.querySelector(".nodeinstall-mirror-latency")?.textContent)).toEqual(["90ms", "30ms", "30ms"]);
    expect(document.querySelectorAll(".nodeinstall-mirror-badge")).toHaveLength(1);
    expect([testButton.textContent, testButton.disabled]).toEqual(["测速", false]);
    // The user's pick stands until the next test.
    fireEvent.click(rows()[2]);
    expect(useAppStore.getState().selectedMirror?.url).toBe("https://node-c.test/");
  });

  it("keeps a selection held in the store and leaves it when every measurement fails", async () => {
    useAppStore.getState().setSelectedMirror({ name: "mirror.tsinghua", url: "https://node-c.test/", type: "node" });
    show({}, { "https://node-a.test/": null, "https://node-b.test/": null, "https://node-c.test/": null });
    await settle();
    expect(useAppStore.getState().selectedMirror?.url).toBe("https://node-c.test/");
    expect(rows().map((row) => row.querySelector(".nodeinstall-mirror-latency")?.textContent)).toEqual(["超时", "超时", "超时"]);
    expect(document.querySelector(".nodeinstall-mirror-badge")).toBeNull();
  });

  it.each([
    { status: "idle", mirror: false, label: "安装 Node.js", enabled: false, glow: false },
    { status: "idle", mirror: true, label: "安装 Node.js", enabled: true, glow: true },
    { status: "error", mirror: true, label: "重试", enabled: true, glow: true },
    { status: "installing", mirror: true, label: "正在安装 Node.js...", enabled: false, glow: false },
    { status: "success", mirror: false, label: "下一步", enabled: true, glow: true },
  ] as const)("status $status with a mirror $mirror: $label", async ({ status, mirror, label, enabled, glow }) => {
    useAppStore.setState({ nodeInstallStatus: status });
    // No mirror loads, so only the state set here decides.
    show({ fetch_mirror_config: () => new Promise(() => undefined) });
    if (mirror) act(() => useAppStore.getState().setSelectedMirror({ name: "mirror.aliyun", url: "https://node-a.test/", type: "node" }));
    await settle();
    expect([primary().textContent, !primary().disabled, primary().classList.contains("btn-cta-glow")]).toEqual([label, enabled, glow]);
    expect(previous().disabled).toBe(status === "installing");
  });

  it("shows the install's progress and log lines from its events, and moves on after success", async () => {
    const install = deferred<null>();
    const { fake, router } = show({ install_node: () => install.promise });
    await settle();
    fireEvent.click(rows()[0]);
    fireEvent.click(primary());
    await settle();

    expect(fake.ipc.invoke).toHaveBeenCalledWith("install_node", { mirror: "https://node-a.test/", method: "direct" });
    expect(primary().disabled).toBe(true);
    expect((document.querySelector(".nodeinstall-speedtest-btn") as HTMLButtonElement).disabled).toBe(true);
    // Rows ignore clicks while installing.
    fireEvent.click(rows()[1]);
    expect(useAppStore.getState()).toMatchObject({ selectedMirror: { url: "https://node-a.test/" } });

    act(() => emitEvent(fake, "node-install-progress", { percent: 0, message: "Preparing" }));
    expect(document.querySelector(".nodeinstall-progress-bar")).toHaveClass("indeterminate");
    expect(document.querySelector(".nodeinstall-progress-percent")).toBeNull();
    expect(document.querySelector(".nodeinstall-progress-status")?.textContent).toBe("Preparing");

    act(() => emitEvent(fake, "node-install-progress", { percent: 40, message: "Downloading" }));
    const bar = document.querySelector(".nodeinstall-progress-bar") as HTMLElement;
    expect([bar.className, bar.style.width]).toEqual(["nodeinstall-progress-bar", "40%"]);
    expect(document.querySelector(".nodeinstall-progress-percent")?.textContent).toBe("40%");
    // No ordering check: a lower percent replaces a higher one.
    act(() => emitEvent(fake, "node-install-progress", { percent: 20, message: "Extracting" }));
    expect((document.querySelector(".nodeinstall-progress-bar") as HTMLElement).style.width).toBe("20%");

    act(() => emitEvent(fake, "node-install-log", "node-v22.16.0.tar.xz downloaded"));
    expect(logLines()).toEqual([
      ["info", "正在安装 Node.js..."],
      ["info", "node-v22.16.0.tar.xz downloaded"],
    ]);

    await act(async () => install.resolve(null));
    await settle();
    expect(useAppStore.getState()).toMatchObject({ nodeInstallStatus: "success", nodeVersion: "v22.16.0" });
    expect(logLines().at(-1)).toEqual(["info", "Node.js 安装完成"]);
    expect(router).toMatchObject({ path: "/velmarin-install", action: "PUSH" });
  });

  it("logs a failure, offers Retry, and keeps every attempt's lines in order", async () => {
    let attempt = 0;
    let fakeRef: ReturnType<typeof show>["fake"];
    const { fake } = show({
      install_node: () => {
        attempt += 1;
        emitEvent(fakeRef, "node-install-log", `attempt ${attempt}`);
        if (attempt < 3) throw `Download failed: attempt ${attempt}`;
        return null;
      },
      verify_node_npm: () => ({ ...both, npm_available: false }),
    });
    fakeRef = fake;
    await settle();

    for (const expected of ["重试", "重试"]) {
      fireEvent.click(primary());
      await settle();
      expect(useAppStore.getState().nodeInstallStatus).toBe("error");
      expect(primary().textContent).toBe(expected);
      expect(document.querySelector(".nodeinstall-progress")).toBeNull();
    }
    fireEvent.click(primary());
    await settle();

    expect(logLines()).toEqual([
      ["info", "正在安装 Node.js..."],
      ["info", "attempt 1"],
      ["error", "Download failed: attempt 1"],
      ["info", "正在安装 Node.js..."],
      ["info", "attempt 2"],
      ["error", "Download failed: attempt 2"],
      ["info", "正在安装 Node.js..."],
      ["info", "attempt 3"],
      ["info", "Node.js 安装完成"],
    ]);
    // Node.js installed but npm is missing: the user stays, with Next to verify again.
    expect(document.querySelector(".nodeinstall-verify-error")?.textContent).toBe("npm 安装验证失败，请返回上一步重试或重启应用");
    expect(primary().textContent).toBe("下一步");
  });

  // The native side installs Node.js through nvm on no system: only the direct card is offered.
  it.each([
    ["Linux", "Mozilla/5.0 (X11; Linux x86_64)"],
    ["Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)"],
  ])("on %s offers only the direct install and sends it", async (_system, agent) => {
    userAgent.mockReturnValue(agent);
    const { fake } = show({ install_node: () => null });
    await settle();
    expect([...document.querySelectorAll(".nodeinstall-method-name")].map((e) => e.textContent)).toEqual(["直接安装推荐"]);
    expect(document.querySelector(".nodeinstall-method")).toHaveClass("selected");
    expect(document.body.textContent).not.toContain("nvm");
    fireEvent.click(primary());
    await settle();
    expect(fake.ipc.invoke).toHaveBeenCalledWith("install_node", { mirror: "https://node-b.test/", method: "direct" });
  });

  // The method is the store's: the direct card shows it and sets it, and the install sends it.
  it.each([
    { held: "direct", shownSelected: true },
    { held: "nvm", shownSelected: false },
  ] as const)("with $held held, the direct card sets the method the install sends", async ({ held, shownSelected }) => {
    useAppStore.getState().setNodeInstallMethod(held);
    const install = deferred<null>();
    const { fake } = show({ install_node: () => install.promise });
    await settle();
    const card = document.querySelector(".nodeinstall-method")!;
    expect(card.classList.contains("selected")).toBe(shownSelected);

    fireEvent.click(card);
    expect(useAppStore.getState().nodeInstallMethod).toBe("direct");
    expect(card).toHaveClass("selected");
    fireEvent.click(primary());
    await settle();
    expect(fake.ipc.invoke).toHaveBeenCalledWith("install_node", { mirror: "https://node-b.test/", method: "direct" });

    // While the install runs a click on a card changes nothing.
    useAppStore.setState({ nodeInstallMethod: "nvm" });
    fireEvent.click(card);
    expect(useAppStore.getState().nodeInstallMethod).toBe("nvm");
    await act(async () => install.resolve(null));
  });
});

describe("install event subscriptions", () => {
  it("are removed on unmount, also one whose listen answers only after the screen has gone", async () => {
    const late = deferred<number>();
    let listens = 0;
    const { fake, unmount } = show({
      "plugin:event|listen": () => {
        listens += 1;
        return listens === 1 ? 101 : late.promise;
      },
      "plugin:event|unlisten": () => null,
    });
    await settle();
    expect(listeners(fake, "node-install-progress")).toHaveLength(1);

    unmount();
    expect(listeners(fake, "node-install-progress")).toHaveLength(0);
    await act(async () => late.resolve(102));
    await settle();
    expect(listeners(fake, "node-install-log")).toHaveLength(0);
    const unlistened = fake.ipc.invoke.mock.calls.filter(([cmd]) => cmd === "plugin:event|unlisten").map(([, args]) => args);
    expect(unlistened).toEqual([
      { event: "node-install-progress", eventId: 101 },
      { event: "node-install-log", eventId: 102 },
    ]);
  });
});
