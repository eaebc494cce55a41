import { act, fireEvent, screen, within } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { VelmarinStatus } from "../commands";
import { installFakeIpc } from "../testing/fakeIpc";
import { deferred, renderApp } from "../testing/renderApp";
import { DashboardScreen, type DashboardProps, UNINSTALL_HANDOVER_MS } from "./DashboardScreen";
import { DOUBLE_CLICK_MS } from "./dashboard/doubleClick";

const TOKEN = "s3cr3t-T0ken";
const ADDRESS = `http://127.0.0.1:18789/#token=${TOKEN}`;

type Answer = (args?: object) => unknown;

/** Answers each command by its handler; a command without one is an error of the test. */
function answering(handlers: Record<string, Answer> = {}) {
  const fake = installFakeIpc((cmd, args) => {
    if (cmd === "plugin:opener|open_url") return null;
    const handler = handlers[cmd];
    if (!handler) throw `unexpected ${cmd}`;
    return handler(args);
  });
  const calls = (name: string) => fake.ipc.invoke.mock.calls.filter(([cmd]) => cmd === name);
  return { ...fake, calls, opened: () => calls("plugin:opener|open_url").map(([, args]) => (args as { url: string }).url) };
}

const statusReply = (running: boolean, gateway_url = ADDRESS): VelmarinStatus => ({
  installed: true,
  running,
  current_version: "1.0.0",
  latest_version: "1.1.0",
  needs_update: true,
  gateway_url,
});

/**
 * The gateway as the status read finds it: its state is what the test sets, so a read after an
 * action tells what the action left, whatever the action answered.
 */
function gateway(running: boolean, address = ADDRESS) {
  const state = { running, address };
  return { state, read: () => statusReply(state.running, state.address) };
}

function props(overrides: Partial<DashboardProps> = {}): DashboardProps {
  return {
    currentVersion: "1.0.0",
    latestVersion: "1.1.0",
    needsUpdate: true,
    running: true,
    gatewayUrl: ADDRESS,
    onReinstall: vi.fn(),
    onReconfigureApi: vi.fn(),
    onUninstall: vi.fn(),
    onStatusChange: vi.fn(),
    ...overrides,
  };
}

/** Draws the screen as the page does, in StrictMode, whose double mount must not call twice. */
function show(overrides: Partial<DashboardProps> = {}) {
  const given = props(overrides);
  const view = renderApp(
    <StrictMode>
      <DashboardScreen {...given} />
    </StrictMode>,
    { language: "en-US" },
  );
  return { ...view, props: given };
}

async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

/** Past the time within which a second click counts as part of a double click. */
async function afterDoubleClickTime() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(DOUBLE_CLICK_MS);
  });
}

const button = (name: string) => screen.getByRole("button", { name });
const queryButton = (name: string) => screen.queryByRole("button", { name });
const banner = () =>
  document.querySelector(".dashboard-running-banner") ? "running" : document.querySelector(".dashboard-stopped-banner") ? "stopped" : "none";
const feedback = () =>
  [...document.querySelectorAll(".dashboard-feedback")].map((line) => [line.classList[1], line.textContent]);
const outputs = () => [...document.querySelectorAll(".dashboard-doctor-output")].map((block) => block.textContent);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("status re-read", () => {
  it("asks nothing when the gateway was running at showing", async () => {
    const { calls } = answering();
    show({ running: true });
    await settle();
    expect(calls("check_velmarin_status")).toHaveLength(0);
    expect(banner()).toBe("running");
  });

  it.each([
    {
      label: "a running gateway",
      answer: () => statusReply(true),
      after: "running",
      told: [[{ running: true, gateway_url: ADDRESS }]],
    },
    {
      label: "a stopped gateway",
      answer: () => statusReply(false),
      after: "stopped",
      told: [[{ running: false, gateway_url: ADDRESS }]],
    },
    {
      label: "a failed read",
      answer: () => {
        throw "velmarin is not installed or not in PATH";
      },
      after: "stopped",
      told: [],
    },
  ])("asks once per showing and shows $label", async ({ answer, after, told }) => {
    const pending = deferred<unknown>();
    const { calls } = answering({ check_velmarin_status: () => pending.promise });
    const first = show({ running: false });
    await settle();
    expect(document.querySelector(".dashboard-status-checking")).toHaveTextContent("Checking Velmarin status...");
    expect(banner()).toBe("none");

    await act(async () => {
      try {
        pending.resolve(answer());
      } catch (error) {
        pending.reject(error);
      }
    });
    await settle();
    expect(document.querySelector(".dashboard-status-checking")).toBeNull();
    expect(banner()).toBe(after);
    expect(document.body.textContent).not.toContain("velmarin is not installed");
    expect(calls("check_velmarin_status")).toHaveLength(1);
    // What it found goes to the shell too; a failed read found nothing.
    expect(vi.mocked(first.props.onStatusChange!).mock.calls).toEqual(told);

    // A new showing starts afresh and asks again.
    first.unmount();
    show({ running: false });
    await settle();
    expect(calls("check_velmarin_status")).toHaveLength(2);
  });
});

describe("the gateway address", () => {
  it("is shown without its token and opened whole, once per banner click", async () => {
    const { opened } = answering();
    const warn = vi.spyOn(console, "warn");
    const log = vi.spyOn(console, "log");
    const error = vi.spyOn(console, "error");
    show({ gatewayUrl: ADDRESS });
    await settle();

    expect(document.querySelector(".dashboard-running-url")).toHaveTextContent(/^http:\/\/127\.0\.0\.1:18789\/$/);
    fireEvent.click(within(document.querySelector(".dashboard-running-banner") as HTMLElement).getByRole("button"));
    await afterDoubleClickTime();
    fireEvent.click(document.querySelector(".dashboard-running-hint")!);
    await afterDoubleClickTime();
    fireEvent.click(document.querySelector(".dashboard-btn-primary")!);
    await settle();
    expect(opened()).toEqual([ADDRESS, ADDRESS, ADDRESS]);

    expect(document.documentElement.outerHTML).not.toContain(TOKEN);
    expect(window.location.href).not.toContain(TOKEN);
    for (const spy of [warn, log, error]) expect(JSON.stringify(spy.mock.calls)).not.toContain(TOKEN);
  });

  // The shell's address, read while no gateway of this user's answered, has no token; the one the
  // launch opened has, and it is what the banner opens from then on.
  it("opens the address the launch gave once the gateway runs", async () => {
    const bare = "http://127.0.0.1:18789";
    const { state, read } = gateway(false, bare);
    const { opened } = answering({
      check_velmarin_status: read,
      launch_velmarin: () => {
        Object.assign(state, { running: true, address: ADDRESS });
        return ADDRESS;
      },
    });
    const view = show({ running: false, gatewayUrl: bare });
    await settle();
    fireEvent.click(button("Start Gateway"));
    await settle();
    fireEvent.click(document.querySelector(".dashboard-running-hint")!);
    await settle();
    expect(opened()).toEqual([ADDRESS]);
    expect(vi.mocked(view.props.onStatusChange!).mock.calls).toContainEqual([{ running: true, gateway_url: ADDRESS }]);
    expect(document.documentElement.outerHTML).not.toContain(TOKEN);
  });

  it.each([
    { action: "launch", command: "launch_velmarin", button: "Start Gateway", running: false },
    { action: "restart", command: "restart_velmarin_gateway", button: "Restart Gateway", running: true },
  ])("after a $action opens the address that answered it, token and all", async ({ command, button: label, running }) => {
    // Read before the gateway was started, so before its token was written.
    const bare = "http://127.0.0.1:18789/";
    const { state, read } = gateway(running, bare);
    const { opened } = answering({
      check_velmarin_status: read,
      [command]: () => {
        Object.assign(state, { running: true, address: ADDRESS });
        return ADDRESS;
      },
    });
    show({ running, gatewayUrl: bare });
    await settle();
    fireEvent.click(button(label));
    await settle();
    fireEvent.click(document.querySelector(".dashboard-btn-primary")!);
    await afterDoubleClickTime();
    fireEvent.click(document.querySelector(".dashboard-running-banner")!);
    await settle();
    expect(opened()).toEqual([ADDRESS, ADDRESS]);
    expect(document.querySelector(".dashboard-running-url")!.textContent).toBe(bare);
    expect(document.documentElement.outerHTML).not.toContain(TOKEN);
  });

  it.each([
    ["http://127.0.0.1:18789/?a=1#token=x", "http://127.0.0.1:18789/"],
    ["http://127.0.0.1:18789#x?y", "http://127.0.0.1:18789"],
    ["http://127.0.0.1:18789", "http://127.0.0.1:18789"],
  ])("%s shows as %s", async (gatewayUrl, shown) => {
    answering();
    show({ gatewayUrl });
    await settle();
    expect(document.querySelector(".dashboard-running-url")!.textContent).toBe(shown);
  });

  it("keeps a token out of command texts it shows", async () => {
    answering({
      launch_velmarin: () => {
        throw `Gateway did not respond.\ngateway.err.log: auth token ${TOKEN} rejected`;
      },
      repair_velmarin: () => {
        throw `velmarin gateway restart failed: token ${TOKEN} refused`;
      },
      velmarin_doctor: () => `gateway.auth.token = ${TOKEN}\nOK`,
      check_velmarin_status: () => statusReply(false),
    });
    show({ running: false, gatewayUrl: ADDRESS, latestVersion: null });
    await settle();
    fireEvent.click(button("Start Gateway"));
    fireEvent.click(button("Repair"));
    fireEvent.click(button("Run Diagnostics"));
    await settle();
    expect(feedback()).toHaveLength(1);
    expect(feedback()[0][1]).toContain("auth token ******** rejected");
    expect(outputs()).toEqual(["gateway.auth.token = ********\nOK", "velmarin gateway restart failed: token ******** refused"]);
    expect(document.documentElement.outerHTML).not.toContain(TOKEN);
  });
});

describe("versions", () => {
  it.each([
    { label: "no current version", given: { currentVersion: null }, rows: [["Current Version", "v?"], ["Latest Version", "v1.1.0"]] },
    { label: "no latest version", given: { latestVersion: null }, rows: [["Current Version", "v1.0.0"]] },
    { label: "an empty latest version", given: { latestVersion: "" }, rows: [["Current Version", "v1.0.0"]] },
  ])("with $label", async ({ given, rows }) => {
    answering();
    show(given);
    await settle();
    const shown = [...document.querySelectorAll(".dashboard-version-row")].map((row) =>
      [...row.children].map((cell) => cell.textContent),
    );
    expect(shown).toEqual(rows);
  });

  it("offers no update when none is due", async () => {
    answering();
    show({ needsUpdate: false });
    await settle();
    expect(document.querySelector(".dashboard-btn-update")).toBeNull();
    expect(document.querySelector(".dashboard-badge")).toHaveTextContent("Up to date");
  });
});

// Each action: its button while the command is out, after it succeeds, after it fails.
interface ActionCase {
  action: string;
  command: string;
  given?: Partial<DashboardProps>;
  idle: string;
  busy: string;
  reply: unknown;
  /** What a success tells the shell of the product; a failure tells it nothing. */
  reported?: Partial<VelmarinStatus>;
  success: () => void;
  failure: () => void;
}

const ACTIONS: ActionCase[] = [
  {
    action: "launch",
    command: "launch_velmarin",
    given: { running: false },
    idle: "Start Gateway",
    busy: "Starting...",
    reply: ADDRESS,
    reported: { running: true, gateway_url: ADDRESS },
    success: () => {
      expect(banner()).toBe("running");
      expect(queryButton("Start Gateway")).toBeNull();
      expect(feedback()).toEqual([["dashboard-feedback-success", "Velmarin is running"]]);
    },
    failure: () => {
      expect(banner()).toBe("stopped");
      expect(feedback()).toEqual([["dashboard-feedback-error", "Gateway failed: port 18789: in use"]]);
    },
  },
  {
    action: "restart",
    command: "restart_velmarin_gateway",
    given: { running: false },
    idle: "Restart Gateway",
    busy: "Restarting...",
    reply: ADDRESS,
    reported: { running: true, gateway_url: ADDRESS },
    success: () => {
      expect(banner()).toBe("running");
      expect(feedback()).toEqual([["dashboard-feedback-success", "Gateway restarted"]]);
    },
    // Nothing shown, and the gateway as it was.
    failure: () => {
      expect(banner()).toBe("stopped");
      expect(feedback()).toEqual([]);
    },
  },
  {
    action: "stop",
    command: "stop_velmarin_gateway",
    idle: "Stop Gateway",
    busy: "Stopping...",
    reply: "Gateway stopped.",
    reported: { running: false },
    success: () => {
      expect(banner()).toBe("stopped");
      expect(button("Stop Gateway")).toBeDisabled();
      expect(feedback()).toEqual([["dashboard-feedback-success", "Gateway stopped"]]);
    },
    failure: () => {
      expect(banner()).toBe("running");
      expect(button("Stop Gateway")).toBeEnabled();
      expect(feedback()).toEqual([]);
    },
  },
  {
    action: "update",
    command: "update_velmarin",
    idle: "Update to v1.1.0",
    busy: "Updating...",
    reply: "unknown",
    reported: { current_version: "unknown", needs_update: false },
    success: () => {
      expect(document.querySelector(".dashboard-version-value")).toHaveTextContent("vunknown");
      expect(document.querySelector(".dashboard-badge")).toHaveTextContent("Up to date");
      expect(document.querySelector(".dashboard-btn-update")).toBeNull();
      expect(feedback()).toEqual([["dashboard-feedback-success", "Updated successfully! Now at vunknown"]]);
    },
    failure: () => {
      expect(document.querySelector(".dashboard-version-value")).toHaveTextContent("v1.0.0");
      expect(document.querySelector(".dashboard-badge")).toHaveTextContent("Update available");
      expect(button("Update to v1.1.0")).toBeEnabled();
      expect(feedback()).toEqual([["dashboard-feedback-error", "Gateway failed: port 18789: in use"]]);
    },
  },
  {
    action: "diagnostics",
    command: "velmarin_doctor",
    idle: "Run Diagnostics",
    busy: "Diagnosing...",
    reply: "Velmarin doctor\n  All checks passed.",
    success: () => expect(outputs()).toEqual(["Velmarin doctor\n  All checks passed."]),
    failure: () => expect(outputs()).toEqual(["Gateway failed: port 18789: in use"]),
  },
  {
    action: "repair",
    command: "repair_velmarin",
    idle: "Repair",
    busy: "Repairing...",
    reply: "[OK] Gateway mode set to local\n[WARN] Gateway stop failed",
    success: () => expect(outputs()).toEqual(["[OK] Gateway mode set to local\n[WARN] Gateway stop failed"]),
    failure: () => expect(outputs()).toEqual(["Gateway failed: port 18789: in use"]),
  },
];

describe.each(ACTIONS)("$action", ({ command, given, idle, busy, reply, reported, success, failure }) => {
  async function start(outcome: "resolve" | "reject") {
    const pending = deferred<unknown>();
    // The gateway as the status read at showing finds it; a read after a successful gateway
    // action would find the opposite of what the action did.
    const world = gateway(given?.running ?? true);
    const { calls } = answering({ [command]: () => pending.promise, check_velmarin_status: world.read });
    const { props: shown } = show({ latestVersion: "1.1.0", ...given });
    await settle();
    const toldBefore = vi.mocked(shown.onStatusChange!).mock.calls.length;
    const readsBefore = calls("check_velmarin_status").length;

    fireEvent.click(button(idle));
    await settle();
    expect(button(busy)).toBeDisabled();
    expect(button(busy).querySelector(".dashboard-spin")).not.toBeNull();
    // A second click while the command is out starts nothing.
    fireEvent.click(button(busy));
    await settle();
    expect(calls(command)).toHaveLength(1);
    expect(calls(command)[0][1]).toBeUndefined();

    await act(async () => (outcome === "resolve" ? pending.resolve(reply) : pending.reject("Gateway failed: port 18789: in use")));
    await settle();
    expect(queryButton(busy)).toBeNull();
    // The status is read at a showing only, never after an action, however it ended.
    expect(calls("check_velmarin_status").length - readsBefore).toBe(0);
    return vi.mocked(shown.onStatusChange!).mock.calls.slice(toldBefore);
  }

  it("shows it is running, then its success", async () => {
    const told = await start("resolve");
    success();
    expect(told).toEqual(reported ? [[reported]] : []);
  });

  it("shows it is running, then its failure", async () => {
    const told = await start("reject");
    failure();
    expect(button(idle)).toBeEnabled();
    expect(told).toEqual([]);
  });
});

describe("a gateway action's failure", () => {
  // The screen reads no status after an action: a failed restart or stop shows nothing and the
  // banner keeps its value, whatever became of the gateway; a failed launch shows its text whole.
  it.each([
    {
      label: "a stop that fails after the gateway died",
      command: "stop_velmarin_gateway",
      running: true,
      press: "Stop Gateway",
      error: "Stop failed: the service manager is not reachable",
      runningAfter: false,
      shown: [],
    },
    {
      label: "a restart that fails with the gateway still down",
      command: "restart_velmarin_gateway",
      running: false,
      press: "Restart Gateway",
      error: "velmarin gateway restart timed out after 15s",
      runningAfter: false,
      shown: [],
    },
    {
      label: "a restart that fails with the gateway up after all",
      command: "restart_velmarin_gateway",
      running: false,
      press: "Restart Gateway",
      error: "Restart failed: unit busy",
      runningAfter: true,
      shown: [],
    },
    {
      label: "a launch that fails with a gateway left answering",
      command: "launch_velmarin",
      running: false,
      press: "Start Gateway",
      error: "Gateway did not respond within 30s.",
      runningAfter: true,
      shown: [["dashboard-feedback-error", "Gateway did not respond within 30s."]],
    },
  ])("$label keeps the banner as it was", async ({ command, running, press, error, runningAfter, shown }) => {
    const { state, read } = gateway(running);
    const { calls } = answering({
      check_velmarin_status: read,
      [command]: () => {
        state.running = runningAfter;
        throw error;
      },
    });
    const { props: given } = show({ running });
    await settle();
    const readsAtShowing = calls("check_velmarin_status").length;
    const toldAtShowing = vi.mocked(given.onStatusChange!).mock.calls.length;
    fireEvent.click(button(press));
    await settle();
    expect(feedback()).toEqual(shown);
    expect(banner()).toBe(running ? "running" : "stopped");
    expect(calls("check_velmarin_status")).toHaveLength(readsAtShowing);
    expect(vi.mocked(given.onStatusChange!).mock.calls).toHaveLength(toldAtShowing);
  });
});

describe("gateway actions together", () => {
  it("keep each other's results, and the call that ends last decides the banner", async () => {
    const stop = deferred<string>();
    const restart = deferred<string>();
    answering({ stop_velmarin_gateway: () => stop.promise, restart_velmarin_gateway: () => restart.promise });
    const { i18n } = show({ running: true });
    await settle();

    fireEvent.click(button("Stop Gateway"));
    fireEvent.click(button("Restart Gateway"));
    await act(async () => restart.resolve(ADDRESS));
    await act(async () => stop.resolve(""));
    await settle();
    expect(banner()).toBe("stopped");
    expect(feedback().map(([, text]) => text)).toEqual(["Gateway restarted", "Gateway stopped"]);

    // Lines already shown follow a switch of language.
    await act(async () => void (await i18n.changeLanguage("zh-CN")));
    expect(feedback().map(([, text]) => text)).toEqual(["网关已重启", "网关已停止"]);
  });

  // One after the other: a result stays until its own action starts again.
  const fails = (error: string) => (): Promise<never> => Promise.reject(error);
  interface InTurn {
    label: string;
    running: boolean;
    answers: Record<string, Answer>;
    presses: string[];
    lines: string[][];
    after: string;
  }
  it.each<InTurn>([
    {
      label: "a stop, then a restart",
      running: true,
      answers: { stop_velmarin_gateway: () => "Gateway stopped.", restart_velmarin_gateway: () => ADDRESS },
      presses: ["Stop Gateway", "Restart Gateway"],
      lines: [
        ["dashboard-feedback-success", "Gateway restarted"],
        ["dashboard-feedback-success", "Gateway stopped"],
      ],
      after: "running",
    },
    {
      label: "a launch, then a failed stop",
      running: false,
      answers: { launch_velmarin: () => ADDRESS, stop_velmarin_gateway: fails("Stop failed: no gateway") },
      presses: ["Start Gateway", "Stop Gateway"],
      lines: [["dashboard-feedback-success", "Velmarin is running"]],
      after: "running",
    },
    {
      label: "a launch, a stop, then a failed restart",
      running: false,
      answers: {
        launch_velmarin: () => ADDRESS,
        stop_velmarin_gateway: () => "Gateway stopped.",
        restart_velmarin_gateway: fails("Restart failed: unit busy"),
      },
      presses: ["Start Gateway", "Stop Gateway", "Restart Gateway"],
      lines: [
        ["dashboard-feedback-success", "Velmarin is running"],
        ["dashboard-feedback-success", "Gateway stopped"],
      ],
      after: "stopped",
    },
  ])("keep their results: $label", async ({ running, answers, presses, lines, after }) => {
    answering({ check_velmarin_status: () => statusReply(false), ...answers });
    show({ running });
    await settle();
    for (const press of presses) {
      fireEvent.click(button(press));
      await settle();
    }
    expect(feedback()).toEqual(lines);
    expect(banner()).toBe(after);
  });

  it("show no launch line for an empty reply", async () => {
    const { state, read } = gateway(false);
    answering({
      check_velmarin_status: read,
      launch_velmarin: () => {
        state.running = true;
        return "";
      },
    });
    show({ running: false });
    await settle();
    fireEvent.click(button("Start Gateway"));
    await settle();
    expect(banner()).toBe("running");
    expect(feedback()).toEqual([]);
  });

  it("show no output block for empty diagnostics", async () => {
    answering({ velmarin_doctor: () => "" });
    show();
    await settle();
    fireEvent.click(button("Run Diagnostics"));
    await settle();
    expect(outputs()).toEqual([]);
  });
});

describe("reinstall and reconfigure", () => {
  it("hand back without any command; the overlay closes the dialog, its box does not", async () => {
    const { ipc } = answering();
    const { props: given } = show();
    await settle();

    fireEvent.click(button("Reconfigure API"));
    expect(given.onReconfigureApi).toHaveBeenCalledTimes(1);

    fireEvent.click(button("Reinstall"));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent("Are you sure you want to reinstall?");
    fireEvent.click(dialog);
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.click(document.querySelector(".dashboard-confirm-overlay")!);
    expect(screen.queryByRole("dialog")).toBeNull();

    await afterDoubleClickTime();
    fireEvent.click(button("Reinstall"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Reinstall" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(given.onReinstall).toHaveBeenCalledTimes(1);
    await settle();
    expect(ipc.invoke).not.toHaveBeenCalled();
  });

  it("opens the tips page", async () => {
    const { opened } = answering();
    show();
    await settle();
    fireEvent.click(button("Tutorial"));
    await settle();
    expect(opened()).toEqual(["https://example.com/tips.html"]);
  });
});

describe("a double click", () => {
  // What lies under the dialog's buttons at 800 x 600 is the Quick Actions; any control will do.
  const pressUnder = () => fireEvent.click(button("Reconfigure API"));
  const inDialog = (name: string) => within(screen.getByRole("dialog")).getByRole("button", { name });

  it.each([
    { way: "confirming the uninstall", open: "Uninstall", close: () => fireEvent.click(inDialog("Uninstall")) },
    { way: "cancelling the uninstall", open: "Uninstall", close: () => fireEvent.click(inDialog("Cancel")) },
    { way: "confirming the reinstall", open: "Reinstall", close: () => fireEvent.click(inDialog("Reinstall")) },
    { way: "a click on the overlay", open: "Reinstall", close: () => fireEvent.click(document.querySelector(".dashboard-confirm-overlay")!) },
  ])("on $way reaches nothing beneath the dialog", async ({ open, close }) => {
    answering({ uninstall_components: () => deferred<string>().promise });
    const { props: given } = show();
    await settle();
    fireEvent.click(screen.getAllByRole("button", { name: open })[0]);

    close();
    expect(screen.queryByRole("dialog")).toBeNull();
    // The second click of the pair, and its mouse-down and mouse-up, land on the page.
    const under = button("Reconfigure API");
    for (const type of ["pointerDown", "mouseDown", "pointerUp", "mouseUp"] as const) fireEvent[type](under);
    pressUnder();
    fireEvent.doubleClick(under);
    expect(given.onReconfigureApi).not.toHaveBeenCalled();

    // A click of its own afterwards is one.
    await afterDoubleClickTime();
    pressUnder();
    expect(given.onReconfigureApi).toHaveBeenCalledTimes(1);
  });

  it("on Open WebUI opens one page, wherever it lands", async () => {
    const { opened } = answering();
    show();
    await settle();
    for (const target of [".dashboard-btn-primary", ".dashboard-btn-webui", ".dashboard-running-hint"]) {
      fireEvent.click(document.querySelector(target)!);
      fireEvent.click(document.querySelector(target)!);
      fireEvent.doubleClick(document.querySelector(target)!);
      await afterDoubleClickTime();
    }
    await settle();
    expect(opened()).toEqual([ADDRESS, ADDRESS, ADDRESS]);
  });
});

describe("uninstall", () => {
  const dialog = () => screen.getByRole("dialog");
  const boxes = () => within(dialog()).getAllByRole("checkbox") as HTMLInputElement[];
  const confirm = () => within(dialog()).getByRole("button", { name: "Uninstall" });
  const openDialog = () => fireEvent.click(screen.getAllByRole("button", { name: "Uninstall" })[0]);

  it("offers three choices that outlast the dialog, and needs at least one", async () => {
    const { calls } = answering({ uninstall_components: () => "Velmarin removed" });
    show();
    await settle();

    openDialog();
    expect(boxes().map((box) => [box.closest("label")!.textContent, box.checked])).toEqual([
      ["Velmarin (app + config files)", true],
      ["Node.js (portable version installed by this tool)", false],
      ["Git (MinGit / portable version installed by this tool)", false],
    ]);
    fireEvent.click(boxes()[0]);
    expect(confirm()).toBeDisabled();
    fireEvent.click(confirm());
    expect(calls("uninstall_components")).toHaveLength(0);

    fireEvent.click(boxes()[2]);
    fireEvent.click(within(dialog()).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    await afterDoubleClickTime();
    openDialog();
    expect(boxes().map((box) => box.checked)).toEqual([false, false, true]);
    fireEvent.click(confirm());
    expect(screen.queryByRole("dialog")).toBeNull();
    await settle();
    expect(calls("uninstall_components")[0][1]).toEqual({
      uninstallVelmarin: false,
      uninstallNode: false,
      uninstallGit: true,
    });
  });

  it("reports success without the summary and hands over 1.5 s later, even after leaving", async () => {
    const pending = deferred<string>();
    answering({ uninstall_components: () => pending.promise });
    const { props: given, unmount } = show();
    await settle();

    openDialog();
    fireEvent.click(confirm());
    await settle();
    expect(button("Uninstalling...")).toBeDisabled();

    await act(async () => pending.resolve("Stopped gateway\nRemoved velmarin package\nRemoved ~/.velmarin"));
    await settle();
    expect(feedback()).toEqual([["dashboard-feedback-success", "Uninstall complete"]]);
    expect(outputs()).toEqual([]);
    expect(screen.getAllByRole("button", { name: "Uninstall" })[0]).toBeDisabled();

    unmount();
    await act(async () => vi.advanceTimersByTimeAsync(UNINSTALL_HANDOVER_MS - 1));
    expect(given.onUninstall).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(given.onUninstall).toHaveBeenCalledTimes(1);
  });

  it("shows a report with warnings as such and does not hand over", async () => {
    const report = "Stopped gateway\nRemoved velmarin package\n\nWarnings:\nCould not remove ~/.velmarin: busy";
    answering({ uninstall_components: () => report, check_velmarin_status: () => statusReply(true) });
    const { props: given } = show();
    await settle();

    openDialog();
    fireEvent.click(confirm());
    await settle();
    expect(feedback()).toEqual([
      ["dashboard-feedback-warning", "Uninstall finished with warnings, see the report below"],
    ]);
    expect(outputs()).toEqual([report]);
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(given.onUninstall).not.toHaveBeenCalled();
    expect(screen.getAllByRole("button", { name: "Uninstall" })[0]).toBeEnabled();
  });

  // An uninstall that left warnings keeps the screen up and is followed by a read, so that what
  // was removed no longer shows as installed or running.
  const removed: VelmarinStatus = { ...statusReply(false), installed: false, current_version: null, gateway_url: "http://127.0.0.1:18789" };
  it.each([
    {
      label: "warnings, Velmarin gone",
      answer: () => "Velmarin package uninstalled.\n\nWarnings:\nCould not remove ~/.velmarin: busy",
      found: removed,
      shown: { subtitle: "Velmarin is not installed", banner: "stopped", version: "v?", update: false, badge: null },
    },
    {
      label: "warnings, Velmarin still there but its gateway stopped",
      answer: () => "Velmarin package uninstall attempted (may have warnings).\n\nWarnings:\nnpm uninstall velmarin warning: EACCES",
      found: statusReply(false),
      shown: { subtitle: "Velmarin is installed and ready", banner: "stopped", version: "v1.0.0", update: true, badge: "Update available" },
    },
  ])("ending with $label reads the status and shows it", async ({ answer, found, shown }) => {
    const { calls } = answering({ uninstall_components: answer, check_velmarin_status: () => found });
    const { props: given } = show({ running: true });
    await settle();
    openDialog();
    fireEvent.click(confirm());
    await settle();

    expect(calls("check_velmarin_status")).toHaveLength(1);
    expect({
      subtitle: document.querySelector(".dashboard-subtitle")!.textContent,
      banner: banner(),
      version: document.querySelector(".dashboard-version-value")!.textContent,
      update: document.querySelector(".dashboard-btn-update") !== null,
      badge: document.querySelector(".dashboard-badge")?.textContent ?? null,
    }).toEqual(shown);
    expect(document.querySelector(".dashboard-icon--running")).toBeNull();
    expect(queryButton("Open WebUI")).toBeNull();
    // The shell keeps it for the next showing.
    expect(vi.mocked(given.onStatusChange!).mock.calls).toEqual([
      [{ running: false, gateway_url: found.gateway_url }],
      [{ installed: found.installed, current_version: found.current_version }],
    ]);
  });

  it("shows the read asked for last, whichever answers last", async () => {
    const reads = [deferred<VelmarinStatus>(), deferred<VelmarinStatus>()];
    let asked = 0;
    answering({
      check_velmarin_status: () => reads[asked++].promise,
      uninstall_components: () => "Velmarin package uninstalled.\n\nWarnings:\nCould not remove ~/.velmarin: busy",
    });
    show({ running: false });
    await settle();
    openDialog();
    fireEvent.click(confirm());
    await settle();
    expect(asked).toBe(2);
    // The read after the uninstall answers first; the one of the showing, which looked before
    // the uninstall, answers later and is not shown.
    await act(async () => reads[1].resolve({ ...statusReply(false), installed: false }));
    await act(async () => reads[0].resolve(statusReply(true)));
    await settle();
    expect(banner()).toBe("stopped");
    expect(document.querySelector(".dashboard-subtitle")).toHaveTextContent("Velmarin is not installed");
  });

  it("says so on a later showing of a removed product", async () => {
    answering({ check_velmarin_status: () => ({ ...statusReply(false), installed: false }) });
    show({ installed: false, running: false });
    await settle();
    expect(document.querySelector(".dashboard-subtitle")).toHaveTextContent("Velmarin is not installed");
    expect(document.querySelector(".dashboard-btn-update")).toBeNull();
  });

  it.each([
    ["Failed to uninstall: npm: not found", "npm: not found"],
    ["no colon here", "no colon here"],
  ])("on failure %j shows %j and can be tried again", async (error, shown) => {
    const { calls } = answering({
      uninstall_components: () => {
        throw error;
      },
    });
    const { props: given } = show();
    await settle();
    openDialog();
    fireEvent.click(confirm());
    await settle();
    expect(feedback()).toEqual([["dashboard-feedback-error", shown]]);
    expect(screen.getAllByRole("button", { name: "Uninstall" })[0]).toBeEnabled();
    expect(calls("check_velmarin_status")).toHaveLength(0);
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(given.onUninstall).not.toHaveBeenCalled();
  });
});
