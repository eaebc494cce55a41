import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EnvironmentCheckResult } from "../commands";
import { useAppStore } from "../store/appStore";
import { installFakeIpc } from "../testing/fakeIpc";
import { deferred, renderApp } from "../testing/renderApp";
import { EnvCheckScreen } from "./EnvCheckScreen";

type Answer = EnvironmentCheckResult | (() => unknown);

const passed = (data: EnvironmentCheckResult["data"] = null): EnvironmentCheckResult => ({ status: "passed", detail: "ok", data });

const ALL_PASS: Record<string, Answer> = {
  os: passed({ osType: "linux", osVersion: "12" }),
  node: passed({ version: "v22.16.0" }),
  npm: passed({ npmVersion: "10.9.2" }),
  git: passed(),
  network: passed(),
  disk: passed(),
};

function answering(overrides: Record<string, Answer> = {}) {
  const answers = { ...ALL_PASS, ...overrides };
  return installFakeIpc((cmd, args) => {
    if (cmd !== "check_environment") throw `unexpected ${cmd}`;
    const answer = answers[(args as { checkId: string }).checkId];
    return typeof answer === "function" ? answer() : answer;
  });
}

async function settle(ms = 0) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

const button = (name: string) => screen.queryByRole("button", { name }) as HTMLButtonElement | null;
const item = (id: string) => document.querySelector(`.envcheck-item[data-check="${id}"]`)!;

beforeEach(() => {
  vi.useFakeTimers();
  useAppStore.getState().resetAll();
});
afterEach(() => vi.useRealTimers());

describe("EnvCheckScreen", () => {
  it.each([
    {
      label: "all pass",
      overrides: {},
      heading: "所有检测项均已通过",
      summary: "all-passed",
      next: true,
      target: "/velmarin-install",
      stats: ["6 项通过"],
    },
    {
      label: "Node.js missing",
      overrides: { node: { status: "failed", detail: "Node.js is not installed", data: null } },
      heading: "存在失败项，部分功能可能受影响",
      summary: "has-issues",
      next: true,
      target: "/node-install",
      stats: ["5 项通过", "1 项失败"],
    },
    {
      label: "Node.js too old",
      overrides: { node: { status: "failed", detail: "Node.js v18.0.0 is too old", data: { version: "v18.0.0" } } },
      heading: "存在失败项，部分功能可能受影响",
      summary: "has-issues",
      next: true,
      target: "/node-install",
      stats: ["5 项通过", "1 项失败"],
    },
    {
      label: "the disk too full",
      overrides: { disk: { status: "failed", detail: "Only 0.5 GB free", data: null } },
      heading: "存在失败项，部分功能可能受影响",
      summary: "has-issues",
      next: false,
      target: null,
      stats: ["5 项通过", "1 项失败"],
    },
    {
      label: "git missing",
      overrides: { git: { status: "warning", detail: "Git is not installed", data: null } },
      heading: "部分检测项存在警告，但不影响继续",
      summary: "has-issues",
      next: true,
      target: "/velmarin-install",
      stats: ["5 项通过", "1 项警告"],
    },
  ] as const)("$label: summary, Next and its target", async ({ overrides, heading, summary, next, target, stats }) => {
    answering(overrides as Record<string, Answer>);
    const { router } = renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle();

    expect(document.querySelector(".envcheck-summary h3")?.textContent).toBe(heading);
    expect(document.querySelector(".envcheck-summary")).toHaveClass(summary);
    expect([...document.querySelectorAll(".envcheck-stat")].map((e) => e.textContent)).toEqual(stats);
    expect(document.querySelector(".envcheck-progress")).toBeNull();
    const nextButton = button("下一步")!;
    expect(nextButton.disabled).toBe(!next);
    expect(nextButton.classList.contains("btn-cta-glow")).toBe(next);
    expect(button("上一步")!.disabled).toBe(false);
    expect(button("重试")!.disabled).toBe(false);
    fireEvent.click(nextButton);
    expect(router.path).toBe(target ?? "/env-check");
  });

  it("stores what later steps need from the answers", async () => {
    answering();
    renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle();
    expect(useAppStore.getState()).toMatchObject({
      osType: "linux",
      osVersion: "12",
      nodeVersion: "v22.16.0",
      nodeRequired: false,
      npmVersion: "10.9.2",
      envCheckComplete: true,
    });
    // The details are the native side's own text, shown as they come.
    expect(item("node").querySelector(".envcheck-detail")?.textContent).toBe("ok");
  });

  // A run starts from enough space; only a disk check that failed says otherwise.
  it.each([
    { label: "passed", disk: passed(), ok: true },
    { label: "warning", disk: { status: "warning", detail: "No primary disk found", data: null }, ok: true },
    { label: "failed", disk: { status: "failed", detail: "Only 0.5 GB free", data: null }, ok: false },
    { label: "timed out", disk: () => new Promise(() => undefined), ok: true },
    {
      label: "rejected",
      disk: () => {
        throw "Unknown check id: disk";
      },
      ok: true,
    },
  ] as const)("a disk check $label leaves the disk counted as enough: $ok", async ({ disk, ok }) => {
    answering({ disk: disk as Answer });
    useAppStore.getState().setDiskSpaceOk(false);
    renderApp(<EnvCheckScreen />, { path: "/env-check" });
    expect(useAppStore.getState().diskSpaceOk).toBe(true);
    await settle(10_000);
    expect(useAppStore.getState()).toMatchObject({ diskSpaceOk: ok, envCheckComplete: true });
  });

  it("shows progress while checks are out, and the Re-check button only once all have settled", async () => {
    const node = deferred<EnvironmentCheckResult>();
    answering({ node: () => node.promise });
    renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle();
    expect(document.querySelector(".envcheck-progress-text")?.textContent).toBe("5/6");
    expect((document.querySelector(".envcheck-progress-fill") as HTMLElement).style.width).toBe("83%");
    expect(item("node")).toHaveClass("checking");
    expect(item("node").querySelector(".envcheck-detail")?.textContent).toBe("正在检测...");
    expect(button("重试")).toBeNull();
    expect(button("下一步")!.disabled).toBe(true);

    await act(async () => node.resolve(passed({ version: "v22.16.0" })));
    expect(button("重试")).not.toBeNull();
    expect(button("下一步")!.disabled).toBe(false);
  });

  it("turns a check that hangs into a timed-out warning after 10 s and drops its late answer", async () => {
    const node = deferred<EnvironmentCheckResult>();
    answering({ node: () => node.promise });
    const { router } = renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle(9_999);
    expect(item("node")).toHaveClass("checking");

    await settle(1);
    expect(item("node")).toHaveClass("warning");
    expect(item("node").querySelector(".envcheck-detail")?.textContent).toBe("检测超时");
    expect(useAppStore.getState()).toMatchObject({ nodeRequired: true, nodeVersion: null, envCheckComplete: true });

    await act(async () => node.resolve(passed({ version: "v22.16.0" })));
    expect(item("node")).toHaveClass("warning");
    expect(useAppStore.getState().nodeRequired).toBe(true);
    fireEvent.click(button("下一步")!);
    expect(router.path).toBe("/node-install");
  });

  it("keeps a check's answer that beats the timer, and the timer then changes nothing", async () => {
    const npm = deferred<EnvironmentCheckResult>();
    answering({ npm: () => npm.promise });
    renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle(5_000);
    await act(async () => npm.resolve(passed({ npmVersion: "10.0.0" })));
    await settle(10_000);
    expect(item("npm")).toHaveClass("passed");
    expect(useAppStore.getState().npmVersion).toBe("10.0.0");
  });

  it("shows a rejected check as a warning in the current language, without the error text", async () => {
    answering({
      npm: () => {
        throw "Failed to run npm: secret detail";
      },
    });
    renderApp(<EnvCheckScreen />, { path: "/env-check", language: "en-US" });
    await settle();
    expect(item("npm")).toHaveClass("warning");
    expect(item("npm").querySelector(".envcheck-detail")?.textContent).toBe("Check failed, please retry");
    expect(document.body.textContent).not.toContain("secret detail");
    expect(useAppStore.getState().npmVersion).toBeNull();
  });

  it("warns about the network when its check fails, without blocking", async () => {
    answering({ network: { status: "failed", detail: "No answer", data: null } });
    renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle();
    expect(document.querySelector(".envcheck-network-warning")?.textContent).toBe("网络检测失败，但不影响继续操作");
    expect(button("下一步")!.disabled).toBe(false);
  });

  it("does not run again on a second visit, and Re-check runs all six again", async () => {
    const { ipc } = answering();
    const first = renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle();
    expect(ipc.invoke).toHaveBeenCalledTimes(6);
    first.unmount();

    renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle();
    expect(ipc.invoke).toHaveBeenCalledTimes(6);
    expect(document.querySelector(".envcheck-summary")).not.toBeNull();

    fireEvent.click(button("重试")!);
    expect(button("重试")).toBeNull();
    await settle();
    expect(ipc.invoke).toHaveBeenCalledTimes(12);
    expect(ipc.invoke.mock.calls.slice(6).map(([, args]) => (args as { checkId: string }).checkId)).toEqual([
      "os",
      "node",
      "npm",
      "git",
      "network",
      "disk",
    ]);
  });

  it("keeps the earlier OS type when the OS check times out", async () => {
    answering({ os: () => new Promise(() => undefined) });
    useAppStore.getState().setOsInfo("windows", "10");
    renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle(10_000);
    expect(useAppStore.getState().osType).toBe("windows");
  });

  it("goes back to the welcome screen", async () => {
    answering();
    const { router } = renderApp(<EnvCheckScreen />, { path: "/env-check" });
    await settle();
    fireEvent.click(button("上一步")!);
    expect(router).toMatchObject({ path: "/", action: "PUSH" });
  });
});
