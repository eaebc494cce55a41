import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { NodeNpmStatus } from "../../commands";
import { useAppStore } from "../../store/appStore";
import { emitEvent, listeners } from "../../testing/fakeEvents";
import { deferred, renderApp } from "../../testing/renderApp";
import { NodeInstallScreen } from "../NodeInstallScreen";
import { VelmarinInstallScreen } from "../VelmarinInstallScreen";
import { installIpc } from "../../testing/installIpc";

const both: NodeNpmStatus = { node_available: true, npm_available: true, node_version: "v22.16.0", npm_version: "10.9.2" };
const CLOSE = "window:close-requested";

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const SCREENS = [
  { label: "Node.js", command: "install_node", path: "/node-install", screen: () => <NodeInstallScreen />, prefix: "nodeinstall" },
  { label: "Velmarin", command: "install_velmarin", path: "/velmarin-install", screen: () => <VelmarinInstallScreen />, prefix: "vlinstall" },
];

beforeEach(() => {
  useAppStore.getState().resetAll();
  useAppStore.setState({ nodeRequired: true });
});

describe.each(SCREENS)("closing the window during the $label install", ({ command, path, screen: draw, prefix }) => {
  async function installing(language?: "en-US") {
    const install = deferred<unknown>();
    const fake = installIpc(
      { verify_node_npm: () => both, [command]: () => install.promise, "plugin:window|destroy": () => null },
      { "https://node-a.test/": 10, "https://npm-a.test/": 10 },
    );
    renderApp(draw(), { path, language });
    await settle();
    expect(listeners(fake, CLOSE)).toEqual([]);
    fireEvent.click(document.querySelector(`.${prefix}-btn-primary`)!);
    await settle();
    return { fake, install };
  }

  it("asks first; Cancel keeps the window and the install", async () => {
    const { fake } = await installing();
    expect(listeners(fake, CLOSE)).toHaveLength(1);
    act(() => emitEvent(fake, CLOSE, null));
    expect(screen.getByRole("dialog").textContent).toContain("安装仍在进行。现在关闭窗口，安装将无法完成");
    fireEvent.click(screen.getByText("取消"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.ipc.invoke).not.toHaveBeenCalledWith("plugin:window|destroy", undefined);
  });

  it("closes the window once the user agrees, in English too", async () => {
    const { fake } = await installing("en-US");
    act(() => emitEvent(fake, CLOSE, null));
    expect(screen.getByRole("dialog").textContent).toContain("If you close the window now, it will be left unfinished");
    fireEvent.click(screen.getByText("Close Anyway"));
    await settle();
    expect(fake.ipc.invoke).toHaveBeenCalledWith("plugin:window|destroy", undefined);
  });

  it("takes the answer to a question asked again right after Cancel", async () => {
    const { fake } = await installing("en-US");
    act(() => emitEvent(fake, CLOSE, null));
    fireEvent.click(screen.getByText("Cancel"));
    act(() => emitEvent(fake, CLOSE, null));
    fireEvent.click(screen.getByText("Close Anyway"));
    await settle();
    expect(fake.ipc.invoke).toHaveBeenCalledWith("plugin:window|destroy", undefined);
  });

  it("stops asking once the install has ended", async () => {
    const { fake, install } = await installing();
    await act(async () => install.reject("failed"));
    await settle();
    expect(listeners(fake, CLOSE)).toEqual([]);
  });
});
