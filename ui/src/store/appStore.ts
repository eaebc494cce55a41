// The interface's one shared state, in memory only: what the wizard has found out and chosen,
// and the state and logs of the two installs. Screens read it and change it through the actions
// below; code outside drawing uses useAppStore.getState().
import { create } from "zustand";
import type { UnfinishedInstall } from "../commands";

export type CheckId = "os" | "node" | "npm" | "git" | "network" | "disk";
export type CheckStatus = "pending" | "checking" | "passed" | "warning" | "failed";

export interface CheckEntry {
  id: CheckId;
  /** Dictionary key of the check's name. */
  name: string;
  status: CheckStatus;
  /** Shown under the name; empty when there is nothing to show. */
  detail: string;
}

export interface LogEntry {
  /** Milliseconds since the epoch, by the page's clock, when the line was added. */
  timestamp: number;
  level: "info" | "error";
  message: string;
}

export interface MirrorOption {
  /** A dictionary key, or a text shown as it is when it is not one. */
  name: string;
  url: string;
  type: "node" | "npm";
}

/** One AI provider preset; the store itself reads only its address and default model. */
export interface ProviderPreset {
  id: string;
  /** Dictionary keys of the display name and the one-line description. */
  name: string;
  description: string;
  baseUrl: string;
  needsProxy: boolean;
  recommended?: boolean;
  /** The provider id Velmarin knows, sent when the configuration is saved. */
  velmarinProvider: string;
  defaultModel: string;
}

/** "installing" also stands for a connection test that is running. */
export type TaskStatus = "idle" | "installing" | "success" | "error";
export type NodeInstallMethod = "direct" | "nvm";

export interface AppState {
  currentStep: number;
  osType: string;
  osVersion: string;
  nodeVersion: string | null;
  nodeRequired: boolean;
  npmVersion: string | null;
  /** False when the disk check of the last environment check run failed. */
  diskSpaceOk: boolean;
  envChecks: CheckEntry[];
  envCheckComplete: boolean;
  nodeInstallStatus: TaskStatus;
  nodeInstallMethod: NodeInstallMethod;
  nodeInstallLogs: LogEntry[];
  selectedMirror: MirrorOption | null;
  /** Set only through setMirrors; the install screens load their lists themselves. */
  mirrors: MirrorOption[];
  velmarinInstallStatus: TaskStatus;
  velmarinVersion: string | null;
  velmarinInstallLogs: LogEntry[];
  /** The install the program was closed or killed in last time, until it is run again. */
  unfinishedInstall: UnfinishedInstall | null;
  selectedProvider: ProviderPreset | null;
  apiKey: string;
  apiBaseUrl: string;
  apiModel: string;
  apiTestStatus: TaskStatus;
}

export interface AppActions {
  setCurrentStep(step: number): void;
  setOsInfo(osType: string, osVersion: string): void;
  setNodeVersion(version: string | null): void;
  setNodeRequired(required: boolean): void;
  setUnfinishedInstall(install: UnfinishedInstall | null): void;
  setNpmVersion(version: string | null): void;
  setDiskSpaceOk(ok: boolean): void;
  setEnvChecks(checks: CheckEntry[]): void;
  updateEnvCheck(id: CheckId, status: CheckStatus, detail: string): void;
  setEnvCheckComplete(complete: boolean): void;
  setNodeInstallStatus(status: TaskStatus): void;
  setNodeInstallMethod(method: NodeInstallMethod): void;
  addNodeInstallLog(entry: LogEntry): void;
  setSelectedMirror(mirror: MirrorOption | null): void;
  setMirrors(mirrors: MirrorOption[]): void;
  setVelmarinInstallStatus(status: TaskStatus): void;
  setVelmarinVersion(version: string | null): void;
  addVelmarinInstallLog(entry: LogEntry): void;
  setSelectedProvider(preset: ProviderPreset | null): void;
  setApiKey(key: string): void;
  setApiBaseUrl(url: string): void;
  setApiModel(model: string): void;
  setApiTestStatus(status: TaskStatus): void;
  resetAll(): void;
}

/** A fresh copy each time, so that no list of one run is shared with the next. */
export function initialAppState(): AppState {
  return {
    currentStep: 0,
    osType: "unknown",
    osVersion: "",
    nodeVersion: null,
    nodeRequired: false,
    npmVersion: null,
    diskSpaceOk: true,
    envChecks: [],
    envCheckComplete: false,
    nodeInstallStatus: "idle",
    nodeInstallMethod: "direct",
    nodeInstallLogs: [],
    selectedMirror: null,
    mirrors: [],
    velmarinInstallStatus: "idle",
    velmarinVersion: null,
    velmarinInstallLogs: [],
    unfinishedInstall: null,
    selectedProvider: null,
    apiKey: "",
    apiBaseUrl: "",
    apiModel: "",
    apiTestStatus: "idle",
  };
}

export const useAppStore = create<AppState & AppActions>()((set) => ({
  ...initialAppState(),
  setCurrentStep: (currentStep) => set({ currentStep }),
  setOsInfo: (osType, osVersion) => set({ osType, osVersion }),
  setNodeVersion: (nodeVersion) => set({ nodeVersion }),
  setNodeRequired: (nodeRequired) => set({ nodeRequired }),
  setUnfinishedInstall: (unfinishedInstall) => set({ unfinishedInstall }),
  setNpmVersion: (npmVersion) => set({ npmVersion }),
  setDiskSpaceOk: (diskSpaceOk) => set({ diskSpaceOk }),
  setEnvChecks: (envChecks) => set({ envChecks }),
  updateEnvCheck: (id, status, detail) =>
    set((state) => ({
      envChecks: state.envChecks.map((check) => (check.id === id ? { ...check, status, detail } : check)),
    })),
  setEnvCheckComplete: (envCheckComplete) => set({ envCheckComplete }),
  setNodeInstallStatus: (nodeInstallStatus) => set({ nodeInstallStatus }),
  setNodeInstallMethod: (nodeInstallMethod) => set({ nodeInstallMethod }),
  addNodeInstallLog: (entry) => set((state) => ({ nodeInstallLogs: [...state.nodeInstallLogs, entry] })),
  setSelectedMirror: (selectedMirror) => set({ selectedMirror }),
  setMirrors: (mirrors) => set({ mirrors }),
  setVelmarinInstallStatus: (velmarinInstallStatus) => set({ velmarinInstallStatus }),
  setVelmarinVersion: (velmarinVersion) => set({ velmarinVersion }),
  addVelmarinInstallLog: (entry) =>
    set((state) => ({ velmarinInstallLogs: [...state.velmarinInstallLogs, entry] })),
  // A new provider starts from its own address and model, with no key carried over from the last.
  setSelectedProvider: (selectedProvider) =>
    set({
      selectedProvider,
      apiKey: "",
      apiBaseUrl: selectedProvider?.baseUrl ?? "",
      apiModel: selectedProvider?.defaultModel ?? "",
      apiTestStatus: "idle",
    }),
  setApiKey: (apiKey) => set({ apiKey }),
  setApiBaseUrl: (apiBaseUrl) => set({ apiBaseUrl }),
  setApiModel: (apiModel) => set({ apiModel }),
  setApiTestStatus: (apiTestStatus) => set({ apiTestStatus }),
  resetAll: () => set(initialAppState()),
}));
