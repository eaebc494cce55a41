import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeIpc } from "../testing/fakeIpc";
import { renderApp } from "../testing/renderApp";
import { WelcomeScreen } from "./WelcomeScreen";

describe("WelcomeScreen", () => {
  it("shows the version the framework answers", async () => {
    const { ipc } = installFakeIpc((cmd) => (cmd === "plugin:app|version" ? "0.4.5" : null));
    renderApp(<WelcomeScreen />);
    expect(await screen.findByText("v0.4.5")).toBeInTheDocument();
    expect(ipc.invoke).toHaveBeenCalledWith("plugin:app|version", undefined);
  });

  it("keeps 0.0.0 when the version cannot be read", async () => {
    const { ipc } = installFakeIpc(() => {
      throw "plugin:app|version not allowed";
    });
    renderApp(<WelcomeScreen />);
    await vi.waitFor(() => expect(ipc.invoke).toHaveBeenCalled());
    expect(screen.getByText("v0.0.0")).toBeInTheDocument();
  });

  it.each([
    ["zh-CN", "Velmarin 一键安装助手", "开始安装"],
    ["en-US", "Velmarin One-Click Installer", "Get Started"],
  ] as const)("in %s shows its subtitle, and its start button leads to the checks", async (language, subtitle, start) => {
    installFakeIpc(() => "0.4.5");
    const { router } = renderApp(<WelcomeScreen />, { language });
    expect(screen.getByText(subtitle)).toBeInTheDocument();
    await screen.findByText("v0.4.5");
    // The brand is the same two halves in both languages.
    expect([".text-bren", ".text-noch"].map((css) => document.querySelector(css)?.textContent)).toEqual(["Bren", "noch"]);
    fireEvent.click(screen.getByRole("button", { name: start }));
    expect(router).toMatchObject({ path: "/env-check", action: "PUSH" });
  });
});
