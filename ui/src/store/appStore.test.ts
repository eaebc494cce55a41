import { beforeEach, describe, expect, it } from "vitest";
import { initialAppState, useAppStore, type CheckEntry, type ProviderPreset } from "./appStore";

const store = () => useAppStore.getState();

const zhipu: ProviderPreset = {
  id: "zhipu",
  name: "apiConfig.zhipu",
  description: "apiConfig.zhipuDesc",
  baseUrl: "https://zhipu.test/api/paas/v4",
  needsProxy: false,
  velmarinProvider: "zai",
  defaultModel: "glm-5",
};

const checks: CheckEntry[] = [
  { id: "os", name: "envCheck.os", status: "pending", detail: "" },
  { id: "node", name: "envCheck.node", status: "pending", detail: "" },
];

beforeEach(() => store().resetAll());

describe("useAppStore", () => {
  it("starts with the initial values", () => {
    const { osType, diskSpaceOk, envChecks, nodeInstallMethod, mirrors, apiTestStatus, selectedProvider } = store();
    expect({ osType, diskSpaceOk, envChecks, nodeInstallMethod, mirrors, apiTestStatus, selectedProvider }).toEqual({
      osType: "unknown",
      diskSpaceOk: true,
      envChecks: [],
      nodeInstallMethod: "direct",
      mirrors: [],
      apiTestStatus: "idle",
      selectedProvider: null,
    });
  });

  const mirrorList = [{ name: "mirror.aliyun", url: "https://a.test/", type: "node" as const }];
  it.each([
    { field: "diskSpaceOk", set: () => store().setDiskSpaceOk(false), value: false },
    { field: "nodeInstallMethod", set: () => store().setNodeInstallMethod("nvm"), value: "nvm" },
    { field: "mirrors", set: () => store().setMirrors(mirrorList), value: mirrorList },
  ] as const)("sets $field to its argument, unchanged, and nothing else", ({ field, set, value }) => {
    const before = { ...store() };
    set();
    expect(store()[field]).toBe(value);
    expect({ ...store(), [field]: before[field] }).toEqual(before);
  });

  it.each([
    { label: "a preset", preset: zhipu, baseUrl: zhipu.baseUrl, model: "glm-5" },
    { label: "the same preset again", preset: zhipu, baseUrl: zhipu.baseUrl, model: "glm-5", again: true },
    { label: "no preset", preset: null, baseUrl: "", model: "" },
  ])("choosing $label empties the key and takes its address and model", ({ preset, baseUrl, model, again }) => {
    if (again) store().setSelectedProvider(zhipu);
    store().setApiKey("sk-typed-before");
    store().setApiBaseUrl("https://edited.test");
    store().setApiTestStatus("error");
    store().setSelectedProvider(preset);
    const { selectedProvider, apiKey, apiBaseUrl, apiModel, apiTestStatus } = store();
    expect({ selectedProvider, apiKey, apiBaseUrl, apiModel, apiTestStatus }).toEqual({
      selectedProvider: preset,
      apiKey: "",
      apiBaseUrl: baseUrl,
      apiModel: model,
      apiTestStatus: "idle",
    });
  });

  it("replaces one check entry in a new list and leaves the others", () => {
    store().setEnvChecks(checks);
    const before = store().envChecks;
    store().updateEnvCheck("node", "failed", "Node.js is not installed");
    expect(store().envChecks).not.toBe(before);
    expect(store().envChecks).toEqual([checks[0], { ...checks[1], status: "failed", detail: "Node.js is not installed" }]);
    expect(store().envChecks[0]).toBe(before[0]);
    expect(before).toEqual(checks);
  });

  it("leaves the checks' content alone for an id no entry has", () => {
    store().setEnvChecks(checks);
    store().updateEnvCheck("disk", "passed", "plenty");
    expect(store().envChecks).toEqual(checks);
  });

  it.each([
    ["addNodeInstallLog", "nodeInstallLogs"],
    ["addVelmarinInstallLog", "velmarinInstallLogs"],
  ] as const)("%s appends in the order of the calls, to a new list", (action, field) => {
    const first = { timestamp: 1, level: "info" as const, message: "one" };
    const second = { timestamp: 2, level: "error" as const, message: "two" };
    store()[action](first);
    const afterFirst = store()[field];
    store()[action](second);
    expect(store()[field]).toEqual([first, second]);
    expect(afterFirst).toEqual([first]);
  });

  it("resets everything a finished wizard left in one change, keeping the actions", () => {
    store().setOsInfo("windows", "10");
    store().setEnvChecks(checks);
    store().setNodeVersion("v22.22.0");
    store().setNodeRequired(true);
    store().addNodeInstallLog({ timestamp: 1, level: "info", message: "x" });
    store().addVelmarinInstallLog({ timestamp: 2, level: "info", message: "y" });
    store().setVelmarinVersion("1.2.3");
    store().setSelectedProvider(zhipu);
    store().setApiKey("sk-1");
    store().setSelectedMirror({ name: "mirror.aliyun", url: "https://a.test/", type: "node" });
    store().setMirrors([{ name: "mirror.npmmirror", url: "https://n.test/", type: "npm" }]);
    store().setDiskSpaceOk(false);
    store().setNodeInstallMethod("nvm");

    let changes = 0;
    const unsubscribe = useAppStore.subscribe(() => changes++);
    store().resetAll();
    unsubscribe();

    expect(changes).toBe(1);
    const { resetAll: _reset, ...fields } = store();
    const state = Object.fromEntries(Object.entries(fields).filter(([, value]) => typeof value !== "function"));
    expect(state).toEqual(initialAppState());
    expect(typeof store().setApiKey).toBe("function");
  });

  it("holds exactly its fields, in order", () => {
    const fields = Object.keys(store()).filter((key) => typeof store()[key as keyof ReturnType<typeof store>] !== "function");
    expect(fields).toEqual([
      "currentStep",
      "osType",
      "osVersion",
      "nodeVersion",
      "nodeRequired",
      "npmVersion",
      "diskSpaceOk",
      "envChecks",
      "envCheckComplete",
      "nodeInstallStatus",
      "nodeInstallMethod",
      "nodeInstallLogs",
      "selectedMirror",
      "mirrors",
      "velmarinInstallStatus",
      "velmarinVersion",
      "velmarinInstallLogs",
      "unfinishedInstall",
      "selectedProvider",
      "apiKey",
      "apiBaseUrl",
      "apiModel",
      "apiTestStatus",
    ]);
  });
});
