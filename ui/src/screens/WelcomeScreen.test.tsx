import { render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { describe, expect, it, vi } from "vitest";
import { createI18n } from "../testing/i18n";
import { installFakeIpc } from "../testing/fakeIpc";
import { WelcomeScreen } from "./WelcomeScreen";

function renderWelcome(language: "zh-CN" | "en-US" = "zh-CN") {
  return render(
    <I18nextProvider i18n={createI18n(language)}>
      <WelcomeScreen />
    </I18nextProvider>,
  );
}

describe("WelcomeScreen", () => {
  it("shows the version the framework answers", async () => {
    const { ipc } = installFakeIpc((cmd) => (cmd === "plugin:app|version" ? "0.4.5" : null));
    renderWelcome();
    expect(await screen.findByText("v0.4.5")).toBeInTheDocument();
    expect(ipc.invoke).toHaveBeenCalledWith("plugin:app|version", undefined);
  });

  it("keeps 0.0.0 when the version cannot be read", async () => {
    const { ipc } = installFakeIpc(() => {
      throw "plugin:app|version not allowed";
    });
    renderWelcome();
    await vi.waitFor(() => expect(ipc.invoke).toHaveBeenCalled());
    expect(screen.getByText("v0.0.0")).toBeInTheDocument();
  });

  it.each([
    ["zh-CN", "Velmarin 一键安装助手"],
    ["en-US", "Velmarin One-Click Installer"],
  ] as const)("shows its subtitle in %s", async (language, subtitle) => {
    installFakeIpc(() => "0.4.5");
    renderWelcome(language);
    expect(screen.getByText(subtitle)).toBeInTheDocument();
    await screen.findByText("v0.4.5");
  });
});
