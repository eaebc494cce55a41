import { act, fireEvent } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { InstallResult, NodeNpmStatus } from "../commands";
import { useAppStore } from "../store/appStore";
import { emitEvent } from "../testing/fakeEvents";
import { deferred, renderApp } from "../testing/renderApp";
import { installIpc, type Answers } from "../testing/installIpc";
import { VelmarinInstallScreen } from "./VelmarinInstallScreen";

const npmThere: NodeNpmStatus = { node_available: true, npm_available: true, node_version: "v22.16.0", npm_version: "10.9.2" };
const LATENCIES = { "https://npm-a.test/": 120, "https://npm-b.test/": 45 };

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const primary = () => document.querySelector(".vlinstall-btn-primary") as HTMLButtonElement;
const previous = () => document.querySelector(".vlinstall-btn-secondary") as HTMLButtonElement;
const rows = () => [...document.querySelectorAll(".vlinstall-mirror")];
const logLines = () => [...document.querySelectorAll(".vlinstall-log-entry")].map((e) => [e.classList[1], e.textContent]);
const buttonState = () => [primary().textContent, !primary().disabled, primary().classList.contains("btn-cta-glow")];

function show(answers: Answers = {}, latencies: Record<string, number | null> = LATENCIES) {
  const fake = installIpc({ verify_node_npm: () => npmThere, ...answers }, latencies);
  return { fake, ...renderApp(<VelmarinInstallScreen />, { path: "/velmarin-install" }) };
}

beforeEach(() => useAppStore.getState().resetAll());

describe("VelmarinInstallScreen", () => {
  it("lists the npm mirrors with their addresses and selects the fastest", async () => {
    show();
    await settle();
    expect(rows().map((row) => row.querySelector(".vlinstall-mirror-info")?.textContent)).toEqual([
      "npmmirror (淘宝)https://npm-a.test/",
      "npm 官方源https://npm-b.test/",
    ]);
    expect(rows().map((row) => row.className)).toEqual(["vlinstall-mirror", "vlinstall-mirror selected fastest"]);
    expect(buttonState()).toEqual(["安装 Velmarin", true, true]);
  });

  // The choice is the screen's own: every visit starts with none, so the first mirror is
  // preselected before the speed test, and nothing of it is kept in the store.
  it("starts every visit with no choice, whatever the last one chose", async () => {
    const first = show();
    await settle();
    fireEvent.click(rows()[1]);
    expect(rows().map((row) => row.className)).toEqual(["vlinstall-mirror", "vlinstall-mirror selected fastest"]);
    first.unmount();
    expect(useAppStore.getState()).not.toHaveProperty("selectedNpmMirror");

    // Every measurement fails, so the preselected first mirror stays chosen.
    show({}, { "https://npm-a.test/": null, "https://npm-b.test/": null });
    await settle();
    expect(rows().map((row) => row.className)).toEqual(["vlinstall-mirror selected", "vlinstall-mirror"]);
    expect(useAppStore.getState().selectedMirror).toBeNull();
  });

  it.each([
    { label: "npm check pending", verify: () => new Promise(() => undefined), npmError: false },
    { label: "npm unavailable", verify: () => ({ ...npmThere, npm_available: false }), npmError: true },
    {
      label: "npm check failing",
      verify: () => {
        throw "Failed to run npm";
      },
      npmError: true,
    },
  ])("$label: the install cannot start", async ({ verify, npmError }) => {
    show({ verify_node_npm: verify });
    await settle();
    expect(useAppStore.getState().velmarinInstallStatus).toBe("idle");
    expect(rows()[1]).toHaveClass("selected");
    expect(buttonState()).toEqual(["安装 Velmarin", false, false]);
    expect(document.querySelector(".vlinstall-npm-error-title")?.textContent ?? null).toBe(
      npmError ? "npm 不可用，无法安装 Velmarin" : null,
    );
  });

  it.each([
    { osType: "windows", warned: true },
    { osType: "unknown", warned: false },
    { osType: "linux", warned: false },
  ])("on $osType the console warning shows: $warned; the strategy note always", async ({ osType, warned }) => {
    useAppStore.getState().setOsInfo(osType, "");
    show();
    await settle();
    expect(document.querySelector(".vlinstall-notice-warn") !== null).toBe(warned);
    expect(document.querySelector(".vlinstall-notice-info")?.textContent).toBe("自动测速选择最快镜像源，安装失败可切换其他源重试");
  });

  it("shows progress and log lines from the events, and moves on to the provider step with the version stored", async () => {
    const install = deferred<InstallResult>();
    const { fake, router } = show({ install_velmarin: () => install.promise });
    await settle();
    fireEvent.click(primary());
    await settle();
    expect(fake.ipc.invoke).toHaveBeenCalledWith("install_velmarin", { mirror: "https://npm-b.test/" });
    expect(buttonState()).toEqual(["正在安装 Velmarin...", false, false]);
    expect(previous().disabled).toBe(true);
    // The status line always shows something.
    expect(document.querySelector(".vlinstall-progress-status")?.textContent).toBe("正在安装 Velmarin...");
    expect(document.querySelector(".vlinstall-progress-bar")).toHaveClass("indeterminate");

    act(() => emitEvent(fake, "velmarin-install-progress", { percent: 65, message: "npm install (attempt 1/3)" }));
    expect(document.querySelector(".vlinstall-progress-status")?.textContent).toBe("npm install (attempt 1/3)");
    expect((document.querySelector(".vlinstall-progress-bar") as HTMLElement).style.width).toBe("65%");
    expect(document.querySelector(".vlinstall-progress-percent")?.textContent).toBe("65%");
    act(() => emitEvent(fake, "velmarin-install-log", "added 412 packages"));

    await act(async () => install.resolve({ version: "unknown" }));
    await settle();
    expect(useAppStore.getState()).toMatchObject({ velmarinInstallStatus: "success", velmarinVersion: "unknown" });
    expect(logLines()).toEqual([
      ["info", "正在安装 Velmarin..."],
      ["info", "added 412 packages"],
      ["info", "Velmarin 安装完成"],
    ]);
    expect(router).toMatchObject({ path: "/api-config", action: "PUSH" });
  });

  it("after a failure retries with the mirror selected at the click", async () => {
    let attempt = 0;
    const { fake } = show({
      install_velmarin: () => {
        attempt += 1;
        if (attempt === 1) throw "npm is not available. Please install Node.js first and ensure it is in your PATH.";
        return { version: "2.1.0" };
      },
    });
    await settle();
    fireEvent.click(primary());
    await settle();
    expect(buttonState()).toEqual(["重试", true, true]);
    expect(logLines().at(-1)).toEqual(["error", "npm is not available. Please install Node.js first and ensure it is in your PATH."]);

    fireEvent.click(rows()[0]);
    fireEvent.click(primary());
    await settle();
    expect(fake.ipc.invoke.mock.calls.filter(([cmd]) => cmd === "install_velmarin").map(([, args]) => args)).toEqual([
      { mirror: "https://npm-b.test/" },
      { mirror: "https://npm-a.test/" },
    ]);
    expect(useAppStore.getState().velmarinVersion).toBe("2.1.0");
  });

  it.each([
    { nodeRequired: true, target: "/node-install" },
    { nodeRequired: false, target: "/env-check" },
  ])("Previous with nodeRequired $nodeRequired goes to $target", async ({ nodeRequired, target }) => {
    useAppStore.getState().setNodeRequired(nodeRequired);
    const { router } = show();
    await settle();
    fireEvent.click(previous());
    expect(router.path).toBe(target);
  });

  it("after a success shows Next, which goes straight back to the provider step", async () => {
    useAppStore.getState().setVelmarinInstallStatus("success");
    const { router, fake } = show({ verify_node_npm: () => new Promise(() => undefined) });
    await settle();
    expect(buttonState()).toEqual(["下一步", true, true]);
    fireEvent.click(primary());
    expect(router.path).toBe("/api-config");
    expect(fake.ipc.invoke.mock.calls.some(([cmd]) => cmd === "install_velmarin")).toBe(false);
  });

  it("lists nothing and cannot install when the mirror list fails to load", async () => {
    show({
      fetch_mirror_config: () => {
        throw "no";
      },
    });
    await settle();
    expect(rows()).toHaveLength(0);
    expect(document.querySelector(".vlinstall-mirrors-loading")).toBeNull();
    expect(buttonState()).toEqual(["安装 Velmarin", false, false]);
  });
});
