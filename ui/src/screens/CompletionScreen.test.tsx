import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../store/appStore";
import { installFakeIpc } from "../testing/fakeIpc";
import { deferred, renderApp } from "../testing/renderApp";
import { CompletionScreen } from "./CompletionScreen";
import { shownAddress } from "./dashboard/gatewayAddress";
import { PROVIDER_PRESETS } from "./providers";

async function settle(ms = 0) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

const launchButton = () => document.querySelector(".completion-btn-primary") as HTMLButtonElement;
const summary = () =>
  [...document.querySelectorAll(".completion-summary-item")].map((item) => [
    item.querySelector(".completion-summary-label")?.textContent,
    item.querySelector(".completion-summary-value")?.textContent,
  ]);

beforeEach(() => {
  vi.useFakeTimers();
  useAppStore.getState().resetAll();
});
afterEach(() => vi.useRealTimers());

describe("shownAddress", () => {
  it.each([
    ["http://127.0.0.1:18789/#token=abc", "http://127.0.0.1:18789/"],
    ["http://127.0.0.1:18789/?token=abc#x", "http://127.0.0.1:18789/"],
    ["http://127.0.0.1:18789/", "http://127.0.0.1:18789/"],
  ])("%s shows as %s", (address, shown) => expect(shownAddress(address)).toBe(shown));
});

describe("CompletionScreen", () => {
  it.each([
    {
      label: "after a full run",
      state: { nodeVersion: "v22.16.0", velmarinVersion: "2.1.0", selectedProvider: PROVIDER_PRESETS[4], apiKey: "sk-1" },
      rows: [["Node.js", "v22.16.0"], ["Velmarin", "2.1.0"], ["AI 服务商", "DeepSeek"]],
    },
    {
      // The provider screen's Skip sends nothing, and the summary names the chosen preset all the same.
      label: "with a provider chosen and then skipped",
      state: { nodeVersion: "v22.16.0", velmarinVersion: "2.1.0", selectedProvider: PROVIDER_PRESETS[4], apiKey: "" },
      rows: [["Node.js", "v22.16.0"], ["Velmarin", "2.1.0"], ["AI 服务商", "DeepSeek"]],
    },
    {
      label: "with a provider chosen and a key of blanks",
      state: { nodeVersion: "v22.16.0", velmarinVersion: "2.1.0", selectedProvider: PROVIDER_PRESETS[4], apiKey: " \t " },
      rows: [["Node.js", "v22.16.0"], ["Velmarin", "2.1.0"], ["AI 服务商", "DeepSeek"]],
    },
    {
      label: "with nothing done and Node.js required",
      state: { nodeRequired: true },
      rows: [["Node.js", "未安装"], ["Velmarin", "未安装"], ["AI 服务商", "未配置"]],
    },
    {
      label: "with Node.js found but no version, and an unknown product version",
      state: { nodeRequired: false, velmarinVersion: "unknown" },
      rows: [["Node.js", "通过"], ["Velmarin", "unknown"], ["AI 服务商", "未配置"]],
    },
  ])("summarises $label", async ({ state, rows }) => {
    useAppStore.setState(state);
    installFakeIpc(() => null);
    renderApp(<CompletionScreen />, { path: "/completion" });
    expect(summary()).toEqual(rows);
    expect(document.querySelectorAll(".completion-benefit")).toHaveLength(4);
  });

  it("launches, shows the address without its token, and hands over 1.5 s later", async () => {
    const launch = deferred<string>();
    installFakeIpc(() => launch.promise);
    const onComplete = vi.fn();
    renderApp(<CompletionScreen onComplete={onComplete} />, { path: "/completion" });
    expect([launchButton().textContent, launchButton().disabled]).toEqual(["开始使用", false]);

    fireEvent.click(launchButton());
    expect([launchButton().textContent, launchButton().disabled]).toEqual(["正在启动 Velmarin...", true]);
    await act(async () => launch.resolve("http://127.0.0.1:18789/#token=s3cr3t"));
    expect(document.querySelector(".completion-launch-success")?.textContent).toBe(
      "Velmarin 已启动，浏览器已打开 http://127.0.0.1:18789/",
    );
    expect(document.body.textContent).not.toContain("s3cr3t");
    expect(launchButton().disabled).toBe(true);

    await settle(1_499);
    expect(onComplete).not.toHaveBeenCalled();
    await settle(1);
    expect(onComplete).toHaveBeenCalledOnce();
  });

  it("leaving within the 1.5 s cancels the hand-over", async () => {
    installFakeIpc(() => "http://127.0.0.1:18789/");
    const onComplete = vi.fn();
    const { unmount } = renderApp(<CompletionScreen onComplete={onComplete} />, { path: "/completion" });
    fireEvent.click(launchButton());
    await settle();
    unmount();
    await settle(5_000);
    expect(onComplete).not.toHaveBeenCalled();
  });

  it.each([
    ["velmarin is not installed or not in PATH"],
    ["Gateway did not respond within 30s.\n\n--- Doctor ---\nConfig: ok: 2 warnings\n--- Error Log ---\nError: listen EADDRINUSE: 18789"],
    ["Failed to open browser: "],
  ])("shows the launch error %j whole and offers the dashboard", async (error) => {
    let launches = 0;
    installFakeIpc(() => {
      launches += 1;
      if (launches === 1) throw error;
      return new Promise(() => undefined);
    });
    const onComplete = vi.fn();
    renderApp(<CompletionScreen onComplete={onComplete} />, { path: "/completion" });
    fireEvent.click(launchButton());
    await settle();
    expect(document.querySelector(".completion-launch-error span")?.textContent).toBe(error);
    expect(launchButton().disabled).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "忽略错误，继续进入控制面板" }));
    expect(onComplete).toHaveBeenCalledOnce();

    // A new launch clears the message first.
    fireEvent.click(launchButton());
    expect(document.querySelector(".completion-launch-error")).toBeNull();
  });

  it("without onComplete offers no skip after an error, and stays after a success", async () => {
    let launches = 0;
    installFakeIpc(() => {
      launches += 1;
      if (launches === 1) throw "boom";
      return "http://127.0.0.1:18789/";
    });
    renderApp(<CompletionScreen />, { path: "/completion" });
    fireEvent.click(launchButton());
    await settle();
    expect(screen.queryByText("忽略错误，继续进入控制面板")).toBeNull();
    fireEvent.click(launchButton());
    await settle(5_000);
    expect(document.querySelector(".completion-launch-success")).not.toBeNull();
  });

  it("opens the tips page, and falls back to the embedded QR image once", async () => {
    const { ipc } = installFakeIpc(() => null);
    renderApp(<CompletionScreen />, { path: "/completion" });
    fireEvent.click(screen.getByRole("button", { name: "查看使用教程" }));
    await settle();
    expect(ipc.invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: "https://example.com/tips.html" });

    const qr = screen.getByAltText("WeChat QR") as HTMLImageElement;
    expect(qr.src).toBe("https://example.com/qrcode.png");
    fireEvent.error(qr);
    expect(qr.src).not.toBe("https://example.com/qrcode.png");
    expect(new URL(qr.src).pathname).toContain("qrcode");
  });
});
