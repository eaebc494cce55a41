// The native side's commands and events as the page sees them: every command's arguments and
// reply, every event's payload. The bridge types `invoke` and `listen` from these maps, so a
// misspelt command, argument key or event fails the type check instead of failing at run time.
//
// This file has no imports: a test loads COMMAND_ARGUMENTS on its own and holds it against the
// native command table, so neither side can add, drop or rename an argument unnoticed.

/** How an argument travels in the call's JSON object. */
export type ArgumentKind = "string" | "boolean" | "string[]";

/**
 * Each command's arguments in the order the native side reads them, by their camelCase keys.
 * What the native side takes from the call itself (the application, the calling window) is not
 * sent by the page and is not listed.
 */
export const COMMAND_ARGUMENTS = {
  open_url: { url: "string" },
  export_logs: { logs: "string[]" },
  check_environment: { checkId: "string" },
  fetch_mirror_config: {},
  test_mirror_latency: { url: "string" },
  test_mirrors: {},
  check_app_update: {},
  install_node: { mirror: "string", method: "string" },
  install_velmarin: { mirror: "string" },
  unfinished_install: {},
  verify_node_npm: {},
  update_velmarin: {},
  uninstall_components: { uninstallVelmarin: "boolean", uninstallNode: "boolean", uninstallGit: "boolean" },
  reset_installation: {},
  configure_api: { provider: "string", apiKey: "string", baseUrl: "string", model: "string" },
  test_api_connection: { baseUrl: "string", apiKey: "string", model: "string" },
  configure_feishu: { appId: "string", appSecret: "string" },
  check_feishu_plugin: {},
  install_feishu_plugin: {},
  check_velmarin_status: {},
  launch_velmarin: {},
  stop_velmarin_gateway: {},
  restart_velmarin_gateway: {},
  velmarin_dashboard: {},
  velmarin_doctor: {},
  velmarin_health: {},
  repair_velmarin: {},
} as const satisfies Record<string, Record<string, ArgumentKind>>;

export type CommandName = keyof typeof COMMAND_ARGUMENTS;

interface ValueOfKind {
  string: string;
  boolean: boolean;
  "string[]": readonly string[];
}

type ArgumentsOf<C extends CommandName> = {
  -readonly [Key in keyof (typeof COMMAND_ARGUMENTS)[C]]: ValueOfKind[(typeof COMMAND_ARGUMENTS)[C][Key] &
    ArgumentKind];
};

// Replies, with their fields as the native side writes them (snake_case).

export interface EnvironmentCheckResult {
  status: "passed" | "warning" | "failed";
  detail: string;
  /** What the check found, by camelCase keys; null when it found nothing to report. */
  data: Record<string, string | number> | null;
}

export interface MirrorEntry {
  /** A key of the interface's dictionaries. */
  name: string;
  url: string;
  enabled: boolean;
}

export interface MirrorConfig {
  version: number;
  updated_at: string;
  node_mirrors: MirrorEntry[];
  npm_mirrors: MirrorEntry[];
  nvm_install_script: string | null;
  node_version: string | null;
}

export interface MirrorTestResult {
  name: string;
  url: string;
  /** Null whenever the site was not reachable. */
  latency_ms: number | null;
  reachable: boolean;
}

export interface AppUpdateInfo {
  has_update: boolean;
  current_version: string;
  latest_version: string;
  download_url: string;
  release_notes: string;
}

export interface InstallResult {
  /** "unknown" when the installed version could not be read. */
  version: string;
}

/** An install that asks before the window closes, and that the next start returns to when it did not end. */
export type UnfinishedInstall = "node" | "velmarin";

export interface NodeNpmStatus {
  node_available: boolean;
  npm_available: boolean;
  node_version: string | null;
  npm_version: string | null;
}

export interface VelmarinStatus {
  installed: boolean;
  running: boolean;
  current_version: string | null;
  latest_version: string | null;
  needs_update: boolean;
  gateway_url: string;
}

/** What each command resolves with; `null` where it answers nothing. */
interface CommandResults {
  open_url: null;
  /** The written file's path. */
  export_logs: string;
  check_environment: EnvironmentCheckResult;
  fetch_mirror_config: MirrorConfig;
  /** Milliseconds. */
  test_mirror_latency: number;
  /** Fastest first, the unreachable last. */
  test_mirrors: MirrorTestResult[];
  check_app_update: AppUpdateInfo;
  install_node: null;
  install_velmarin: InstallResult;
  /** The install the program was closed or killed in, none when every install that started ended. */
  unfinished_install: UnfinishedInstall | null;
  verify_node_npm: NodeNpmStatus;
  update_velmarin: string;
  uninstall_components: string;
  reset_installation: null;
  configure_api: null;
  test_api_connection: string;
  configure_feishu: null;
  check_feishu_plugin: boolean;
  install_feishu_plugin: string;
  check_velmarin_status: VelmarinStatus;
  /** The dashboard address. */
  launch_velmarin: string;
  stop_velmarin_gateway: string;
  /** The dashboard address. */
  restart_velmarin_gateway: string;
  /** The dashboard address. */
  velmarin_dashboard: string;
  velmarin_doctor: string;
  velmarin_health: string;
  repair_velmarin: string;
}

/** Every command with what it is called with and what it resolves with. */
export type Commands = {
  [C in CommandName]: { args: ArgumentsOf<C>; result: CommandResults[C] };
};

/** An install's progress, sent while the install runs. */
export interface InstallProgress {
  message: string;
  /** 0 to 100. */
  percent: number;
}

/** Every event the native side sends, with its payload; a log event carries one line. */
export interface Events {
  "node-install-progress": InstallProgress;
  "velmarin-install-progress": InstallProgress;
  "node-install-log": string;
  "velmarin-install-log": string;
}

export type EventName = keyof Events;
