import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppUpdateInfo, VelmarinStatus } from "../commands";
import type { DashboardProps } from "../screens/DashboardScreen";
import { useAppStore } from "../store/appStore";
import { installFakeIpc } from "../testing/fakeIpc";
import { deferred, renderApp } from "../testing/renderApp";
import { AppShell } from "./AppShell";
import { preloadScreens } from "./screens";

// The props the dashboard's stand-in was last drawn with, for what it tells the shell late.
let dashboardProps: DashboardProps | null = null;

// The dashboard's stand-in shows what the shell feeds it and offers every hand-back, the
// uninstall's included, so the shell's part is tested apart from the screen's own calls.
vi.mock("../screens/DashboardScreen", async (importOriginal) => {
  const original = await importOriginal<typeof import("../screens/DashboardScreen")>();
  return {
    ...original,
    DashboardScreen: (props: DashboardProps) => {
      dashboardProps = props;
      return (
        <div data-testid="dashboard">
          <span data-testid="dashboard-fed">
            {JSON.stringify([props.currentVersion, props.latestVersion, props.needsUpdate, props.running, props.gatewayUrl])}
          </span>
          <button onClick={props.onReinstall}>reinstall</button>
          <button onClick={props.onUninstall}>uninstall</button>
          <button onClick={props.onReconfigureApi}>reconfigure</button>
        </div>
      );
    },
  };
});

const status = (overrides: Partial<VelmarinStatus> = {}): VelmarinStatus => ({
  installed: true,
  running: false,
  current_version: "1.0.0",
  latest_version: "1.1.0",
  needs_update: true,
  gateway_url: "http://127.0.0.1:18789/#token=t",
  ...overrides,
});

const noUpdate: AppUpdateInfo = {
  has_update: false,
  current_version: "0.4.5",
  latest_version: "0.4.5",
  download_url: "https://example.com",
  release_notes: "",
};

type Answer = () => unknown;

/** Answers the start-up calls; each command's answer may be a value, a throw or a pending promise. */
function answering({
  status: onStatus,
  update = () => noUpdate,
  unfinished = () => null,
}: {
  status: Answer;
  update?: Answer;
  unfinished?: Answer;
}) {
  return installFakeIpc((cmd) => {
    if (cmd === "check_velmarin_status") return onStatus();
    if (cmd === "unfinished_install") return unfinished();
    if (cmd === "check_app_update") return update();
    if (cmd === "plugin:app|version") return "0.4.5";
    if (cmd === "launch_velmarin") return "http://127.0.0.1:18789/#token=t";
    throw `unexpected ${cmd}`;
  });
}

async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

const spinner = () => document.querySelector(".app-loading .app-loading-spinner");
const welcome = () => screen.queryByText("Velmarin 一键安装助手");
const activeLabel = () => document.querySelector(".step-indicator__label--active")?.textContent;

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers();
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
  useAppStore.getState().resetAll();
});
// The screens' code is fetched once before the tests, as the page does once its first screen
// is up, so a test's fake timers never hold a fetch up.
beforeAll(() => preloadScreens());
afterEach(() => {
  vi.useRealTimers();
  warn.mockRestore();
});

describe("start-up", () => {
  it("shows only the spinner while the status read is out", async () => {
    answering({ status: () => new Promise(() => undefined) });
    renderApp(<AppShell />);
    await settle();
    expect(spinner()).not.toBeNull();
    expect(document.querySelector(".layout")).toBeNull();
  });

  it.each([
    {
      label: "an installed product",
      answer: () => status(),
      path: "/dashboard",
      action: "REPLACE",
      dashboard: true,
    },
    { label: "no product", answer: () => status({ installed: false }), path: "/", action: "POP", dashboard: false },
    {
      label: "a rejected read",
      answer: () => {
        throw "velmarin is not installed or not in PATH";
      },
      path: "/",
      action: "POP",
      dashboard: false,
      warning: ["[App] check_velmarin_status failed:", "velmarin is not installed or not in PATH"],
    },
  ])("with $label goes to $path", async ({ answer, path, action, dashboard, warning }) => {
    answering({ status: answer });
    const { router } = renderApp(<AppShell />);
    await settle();

    expect(spinner()).toBeNull();
    expect(router).toMatchObject({ path, action });
    expect(screen.queryByTestId("dashboard") !== null).toBe(dashboard);
    if (!dashboard) {
      expect(welcome()).not.toBeNull();
      expect(activeLabel()).toBe("欢迎");
    } else {
      expect(document.querySelector(".layout__sidebar")).toBeNull();
      expect(screen.getByTestId("dashboard-fed").textContent).toBe(
        JSON.stringify(["1.0.0", "1.1.0", true, false, "http://127.0.0.1:18789/#token=t"]),
      );
    }
    if (warning) expect(warn).toHaveBeenCalledWith(...warning);
  });

  // npm cut off half-way leaves a velmarin that runs: the status reads it as installed.
  it.each([
    { unfinished: "node", path: "/node-install", step: "安装 Node.js", notice: ".nodeinstall-unfinished" },
    { unfinished: "velmarin", path: "/velmarin-install", step: "安装 Velmarin", notice: ".vlinstall-unfinished" },
  ])("after an unfinished $unfinished install returns to its screen, not the dashboard", async ({ unfinished, path, step, notice }) => {
    answering({ status: () => status(), unfinished: () => unfinished });
    await returnsTo({ path, step, notice });
  });

  it("returns to an unfinished install also when the status cannot be read", async () => {
    answering({
      status: () => {
        throw "velmarin is not installed or not in PATH";
      },
      unfinished: () => "velmarin",
    });
    await returnsTo({ path: "/velmarin-install", step: "安装 Velmarin", notice: ".vlinstall-unfinished" });
  });

  async function returnsTo({ path, step, notice }: { path: string; step: string; notice: string }) {
    const { router } = renderApp(<AppShell />);
    await settle();
    await settle();
    expect(router).toMatchObject({ path, action: "REPLACE" });
    expect(screen.queryByTestId("dashboard")).toBeNull();
    expect(activeLabel()).toBe(step);
    expect(document.querySelector(notice)?.textContent).toBe("上次安装在完成前被中断，请重新安装。");
  }

  it("hands an installed product from the spinner straight to the dashboard, the wizard never drawn", async () => {
    answering({ status: () => status() });
    const drawn = new Set<string>();
    const watch = new MutationObserver(() => {
      if (welcome()) drawn.add("welcome");
      if (document.querySelector(".layout__sidebar")) drawn.add("sidebar");
    });
    watch.observe(document.body, { subtree: true, childList: true });
    renderApp(<AppShell />);
    await settle();
    watch.disconnect();
    expect(screen.getByTestId("dashboard")).toBeInTheDocument();
    expect([...drawn]).toEqual([]);
  });

  it.each([
    { label: "installed", installed: true, path: "/dashboard", action: "REPLACE" },
    { label: "not installed", installed: false, path: "/", action: "POP" },
  ])("shows the wizard after 15 s and still applies a late answer ($label)", async ({ installed, path, action }) => {
    const late = deferred<VelmarinStatus>();
    answering({ status: () => late.promise });
    const { router } = renderApp(<AppShell />);

    await act(() => vi.advanceTimersByTimeAsync(14_999));
    expect(spinner()).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(warn).toHaveBeenCalledWith("[App] check_velmarin_status timed out after 15s, falling back to install flow");
    expect(welcome()).not.toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(1_000));
    late.resolve(status({ installed }));
    await settle();
    expect(router).toMatchObject({ path, action });
    expect(screen.queryByTestId("dashboard") !== null).toBe(installed);
  });

  it("does not warn of a time-out when the answer came first", async () => {
    answering({ status: () => status({ installed: false }) });
    renderApp(<AppShell />);
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(warn).not.toHaveBeenCalled();
  });

  it("asks for the status and the update once each, at the same time", async () => {
    const pending = deferred<VelmarinStatus>();
    const { ipc } = answering({ status: () => pending.promise });
    renderApp(<AppShell />);
    await settle();
    const calls = ipc.invoke.mock.calls.map(([cmd]) => cmd);
    expect(calls.filter((cmd) => cmd === "check_velmarin_status")).toHaveLength(1);
    expect(calls.filter((cmd) => cmd === "check_app_update")).toHaveLength(1);
  });
});

describe("routes", () => {
  it.each([
    { path: "/env-check", active: "环境检测", title: "环境检测" },
    { path: "/api-config", active: "API 配置", title: "配置 AI 模型" },
    { path: "/completion", active: "完成", title: "恭喜！Velmarin 已成功安装" },
    { path: "/no-such-page", active: "欢迎", title: null },
  ])("$path shows its screen with step $active active", async ({ path, active, title }) => {
    answering({ status: () => status({ installed: false }) });
    renderApp(<AppShell />, { path });
    await settle();
    expect(activeLabel()).toBe(active);
    expect(document.querySelectorAll(".step-indicator__item")).toHaveLength(6);
    const content = document.querySelector(".layout__content")!;
    if (title === null) expect(content.childElementCount).toBe(0);
    else expect(content.querySelector("h1")?.textContent).toBe(title);
  });

  it("shows nothing at /dashboard while no status is held, with the six steps beside it", async () => {
    answering({
      status: () => {
        throw "no";
      },
    });
    renderApp(<AppShell />, { path: "/dashboard" });
    await settle();
    expect(document.querySelector(".layout__content")!.childElementCount).toBe(0);
    expect(activeLabel()).toBe("欢迎");
  });
});

describe("hand-backs", () => {
  async function onDashboard() {
    const fake = answering({ status: () => status() });
    const rendered = renderApp(<AppShell />);
    await settle();
    expect(screen.getByTestId("dashboard")).toBeInTheDocument();
    return { ...rendered, fake };
  }

  function fillStore() {
    const store = useAppStore.getState();
    store.setOsInfo("windows", "10");
    store.setVelmarinVersion("1.0.0");
    store.setEnvChecks([{ id: "os", name: "envCheck.os", status: "passed", detail: "" }]);
  }

  it.each([
    { button: "reinstall", statusKept: true },
    { button: "uninstall", statusKept: false },
  ])("$button clears the store and replaces the page with the welcome screen", async ({ button, statusKept }) => {
    const { router } = await onDashboard();
    fillStore();
    fireEvent.click(screen.getByText(button));
    await settle();

    expect(router).toMatchObject({ path: "/", action: "REPLACE" });
    expect(welcome()).not.toBeNull();
    expect(useAppStore.getState()).toMatchObject({ osType: "unknown", velmarinVersion: null, envChecks: [] });

    // Whether the status record is still held shows when the page goes to /dashboard again.
    await act(async () => {
      await router.navigate("/dashboard");
    });
    expect(screen.queryByTestId("dashboard") !== null).toBe(statusKept);
    expect(document.querySelector(".layout__sidebar") === null).toBe(statusKept);
  });

  it("reconfigure goes to /reconfig-api without a sidebar, and saving returns to the dashboard", async () => {
    const { router } = await onDashboard();
    fireEvent.click(screen.getByText("reconfigure"));
    await settle();
    expect(router).toMatchObject({ path: "/reconfig-api", action: "REPLACE" });
    expect(document.querySelector(".layout__sidebar")).toBeNull();

    fireEvent.click(screen.getByText("保存并返回"));
    await settle();
    expect(router).toMatchObject({ path: "/dashboard", action: "REPLACE" });
    expect(screen.getByTestId("dashboard")).toBeInTheDocument();
  });

  it("keeps what the dashboard learnt for its next showing, without asking again", async () => {
    const { router, fake } = await onDashboard();
    // The gateway started and a new version went in while the dashboard was shown.
    act(() => dashboardProps!.onStatusChange!({ running: true }));
    act(() => dashboardProps!.onStatusChange!({ current_version: "1.1.0", needs_update: false }));
    fireEvent.click(screen.getByText("reconfigure"));
    await settle();
    fireEvent.click(screen.getByText("保存并返回"));
    await settle();

    expect(router).toMatchObject({ path: "/dashboard", action: "REPLACE" });
    expect(JSON.parse(screen.getByTestId("dashboard-fed").textContent!)).toEqual([
      "1.1.0",
      "1.1.0",
      false,
      true,
      "http://127.0.0.1:18789/#token=t",
    ]);
    expect(fake.ipc.invoke.mock.calls.filter(([cmd]) => cmd === "check_velmarin_status")).toHaveLength(1);
  });

  it("keeps the record dropped when a dashboard left by the uninstall learns something late", async () => {
    const { router } = await onDashboard();
    const left = dashboardProps!;
    fireEvent.click(screen.getByText("uninstall"));
    await settle();
    act(() => left.onStatusChange!({ running: true }));
    await act(async () => {
      await router.navigate("/dashboard");
    });
    expect(screen.queryByTestId("dashboard")).toBeNull();
  });

  it.each([
    {
      label: "answers",
      // Whatever it says of the installation: the launch has just succeeded.
      answer: () => status({ installed: false, running: true, gateway_url: "http://127.0.0.1:18789/#token=x" }),
      fed: ["1.0.0", "1.1.0", true, true, "http://127.0.0.1:18789/#token=x"],
    },
    {
      label: "fails",
      answer: () => {
        throw "Failed to run velmarin";
      },
      // The gateway was just launched: running, at its own address.
      fed: [null, null, false, true, "http://127.0.0.1:18789"],
    },
  ])("after the launch the status read $label and the dashboard shows", async ({ answer, fed }) => {
    let first = true;
    answering({
      status: () => {
        if (first) {
          first = false;
          return status({ installed: false });
        }
        return answer();
      },
    });
    const { router } = renderApp(<AppShell />, { path: "/completion" });
    await settle();
    fireEvent.click(screen.getByText("开始使用"));
    await settle();
    // The launch's success shows for a moment before the dashboard takes over.
    await act(() => vi.advanceTimersByTimeAsync(1_500));
    await settle();

    expect(router).toMatchObject({ path: "/dashboard", action: "REPLACE" });
    expect(JSON.parse(screen.getByTestId("dashboard-fed").textContent!)).toEqual(fed);
  });
});

describe("update banner", () => {
  const offer: AppUpdateInfo = { ...noUpdate, has_update: true, latest_version: "0.5.0", release_notes: "Faster start" };

  it("shows an offered update on every screen until dismissed, and never again", async () => {
    answering({ status: () => status(), update: () => offer });
    renderApp(<AppShell />);
    await settle();
    expect(screen.getByText("发现新版本 v0.5.0")).toBeInTheDocument();

    fireEvent.click(screen.getByText("reconfigure"));
    await settle();
    expect(document.querySelector(".update-banner")).not.toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(document.querySelector(".update-banner")).toBeNull();
    fireEvent.click(screen.getByText("保存并返回"));
    await settle();
    expect(document.querySelector(".update-banner")).toBeNull();
  });

  it("is not on the loading screen even when the update came first", async () => {
    answering({ status: () => new Promise(() => undefined), update: () => offer });
    renderApp(<AppShell />);
    await settle();
    expect(document.querySelector(".update-banner")).toBeNull();
  });

  it.each([
    { label: "no update", update: () => noUpdate },
    {
      label: "a failed check",
      update: () => {
        throw "Failed to fetch version info: timed out";
      },
      warning: ["[App] check_app_update failed:", "Failed to fetch version info: timed out"],
    },
  ])("is not shown for $label", async ({ update, warning }) => {
    const { ipc } = answering({ status: () => status({ installed: false }), update });
    renderApp(<AppShell />);
    await settle();
    expect(document.querySelector(".update-banner")).toBeNull();
    if (warning) expect(warn).toHaveBeenCalledWith(...warning);
    expect(ipc.invoke.mock.calls.filter(([cmd]) => cmd === "check_app_update")).toHaveLength(1);
  });
});
