// What the style sheets make of the screens' texts and boxes, read from the rules the window
// applies to the screens' own elements.
import { act, fireEvent } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ApiConfigScreen } from "../screens/ApiConfigScreen";
import { CompletionScreen } from "../screens/CompletionScreen";
import { DashboardScreen } from "../screens/DashboardScreen";
import { LogBox, logEntry } from "../screens/install/InstallFeed";
import { useAppStore } from "../store/appStore";
import { installFakeIpc } from "../testing/fakeIpc";
import { renderApp } from "../testing/renderApp";
import { addStyleSheets } from "../testing/styleSheets";

let removeSheets = () => {};
afterEach(() => removeSheets());

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

// A launch report: the gateway's error, then the diagnostics under their own heading.
const REPORT = "Gateway did not respond within 30s.\n--- Doctor ---\nVelmarin doctor\nversion 2026.3.1";

async function dashboardWithFailures() {
  installFakeIpc((cmd) => {
    if (cmd === "check_velmarin_status") throw "unreadable";
    if (cmd === "velmarin_doctor") return REPORT;
    throw REPORT;
  });
  renderApp(
    <DashboardScreen
      currentVersion="1.0.0"
      latestVersion="1.1.0"
      needsUpdate
      running={false}
      gatewayUrl="http://127.0.0.1:18789/"
      onReinstall={() => {}}
      onReconfigureApi={() => {}}
      onUninstall={() => {}}
    />,
    { language: "en-US" },
  );
  await settle();
  for (const label of ["Start Gateway", "Update to v1.1.0", "Run Diagnostics"]) {
    fireEvent.click([...document.querySelectorAll("button")].find((button) => button.textContent === label)!);
  }
  await settle();
}

async function completionWithFailure() {
  installFakeIpc((cmd) => {
    if (cmd === "launch_velmarin") throw REPORT;
    return null;
  });
  renderApp(<CompletionScreen />, { path: "/completion" });
  fireEvent.click(document.querySelector(".completion-btn-primary")!);
  await settle();
}

function installLog(prefix: "nodeinstall" | "vlinstall") {
  renderApp(<LogBox prefix={prefix} logs={[logEntry("error", REPORT)]} />);
}

describe("a command's text", () => {
  it.each([
    { where: "the dashboard's error lines", sheets: ["gateway.css", "dashboard.css"], show: dashboardWithFailures, css: ".dashboard-feedback-error", count: 2 },
    { where: "the dashboard's diagnostics output", sheets: ["gateway.css", "dashboard.css"], show: dashboardWithFailures, css: ".dashboard-doctor-output", count: 1 },
    { where: "the completion screen's launch error", sheets: ["gateway.css", "completion.css"], show: completionWithFailure, css: ".completion-launch-error", count: 1 },
    { where: "the Node.js install's log", sheets: ["install.css"], show: () => installLog("nodeinstall"), css: ".nodeinstall-log-entry", count: 1 },
    { where: "the product install's log", sheets: ["install.css"], show: () => installLog("vlinstall"), css: ".vlinstall-log-entry", count: 1 },
  ])("keeps its lines in $where and breaks only words too long for the line", async ({ sheets, show, css, count }) => {
    removeSheets = addStyleSheets(...sheets);
    await show();
    const shown = [...document.querySelectorAll(css)];
    expect(shown).toHaveLength(count);
    for (const element of shown) {
      expect(element.textContent).toContain(REPORT);
      const style = getComputedStyle(element);
      expect([style.whiteSpace, style.wordBreak, style.overflowWrap]).toEqual(["pre-wrap", "", "anywhere"]);
    }
  });
});

describe("the provider form", () => {
  it("leaves no margin below its last field, the actions following it", async () => {
    removeSheets = addStyleSheets("wizard.css", "apiconfig.css");
    installFakeIpc(() => null);
    useAppStore.getState().resetAll();
    renderApp(<ApiConfigScreen mode="wizard" />, { path: "/api-config" });
    fireEvent.click(document.querySelector(".apiconfig-provider")!);
    await settle();
    const fields = [...document.querySelectorAll(".apiconfig-form .apiconfig-field")];
    expect(fields).toHaveLength(3);
    expect(fields.at(-1)!.nextElementSibling).toHaveClass("apiconfig-form-actions");
    const bottom = (element: Element) => getComputedStyle(element).marginBottom;
    expect(fields.map(bottom)).toEqual(["var(--spacing-md)", "var(--spacing-md)", "0px"]);
  });
});
