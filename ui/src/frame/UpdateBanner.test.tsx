import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppUpdateInfo } from "../commands";
import { installFakeIpc } from "../testing/fakeIpc";
import { renderApp } from "../testing/renderApp";
import { UpdateBanner } from "./UpdateBanner";

const info = (overrides: Partial<AppUpdateInfo> = {}): AppUpdateInfo => ({
  has_update: true,
  current_version: "0.4.5",
  latest_version: "0.5.0",
  download_url: "https://downloads.example.test/velmarinx-0.5.0.exe",
  release_notes: "Faster start",
  ...overrides,
});

const windowOpen = vi.fn(() => null);
const warn = vi.fn();
beforeEach(() => {
  windowOpen.mockClear();
  warn.mockClear();
  vi.spyOn(window, "open").mockImplementation(windowOpen);
  vi.spyOn(console, "warn").mockImplementation(warn);
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("UpdateBanner", () => {
  it.each([
    { language: "zh-CN", notes: "Faster start", text: "发现新版本 v0.5.0 — Faster start" },
    { language: "en-US", notes: "Faster start", text: "New version v0.5.0 available — Faster start" },
    { language: "en-US", notes: "", text: "New version v0.5.0 available" },
    { language: "en-US", notes: "<b>&amp;</b>", text: "New version v0.5.0 available — <b>&amp;</b>" },
  ] as const)("reads '$text' in $language", ({ language, notes, text }) => {
    installFakeIpc(() => null);
    renderApp(<UpdateBanner updateInfo={info({ release_notes: notes })} onDismiss={() => undefined} />, { language });
    expect(document.querySelector(".update-banner__text")!.textContent).toBe(text);
    expect(document.querySelector(".update-banner__notes") !== null).toBe(notes !== "");
  });

  it("calls onDismiss from its close button", () => {
    installFakeIpc(() => null);
    const onDismiss = vi.fn();
    renderApp(<UpdateBanner updateInfo={info()} onDismiss={onDismiss} />);
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it("opens the download address through the native opener", async () => {
    const { ipc } = installFakeIpc(() => null);
    renderApp(<UpdateBanner updateInfo={info()} onDismiss={() => undefined} />);
    fireEvent.click(screen.getByRole("button", { name: "下载更新" }));
    await vi.waitFor(() =>
      expect(ipc.invoke).toHaveBeenCalledWith("open_url", { url: "https://downloads.example.test/velmarinx-0.5.0.exe" }),
    );
    expect(windowOpen).not.toHaveBeenCalled();
  });

  it.each(["javascript:alert(1)", "file:///etc/passwd", "ms-settings:"])(
    "never opens %s inside the page when the opener refuses it",
    async (url) => {
      const { ipc } = installFakeIpc((_cmd, args) => {
        throw `Disallowed URL scheme: ${(args as { url: string }).url}`;
      });
      renderApp(<UpdateBanner updateInfo={info({ download_url: url })} onDismiss={() => undefined} />);
      fireEvent.click(screen.getByRole("button", { name: "下载更新" }));
      await vi.waitFor(() => expect(warn).toHaveBeenCalledWith("[UpdateBanner] open_url failed:", `Disallowed URL scheme: ${url}`));
      expect(ipc.invoke).toHaveBeenCalledTimes(1);
      expect(windowOpen).not.toHaveBeenCalled();
    },
  );
});
