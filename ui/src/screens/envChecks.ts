// The environment check run: six checks at once, each raced against its own timer, their
// results written to the store as they come. The run lives outside the screen so that it goes
// on filling in the store when the user leaves the screen and comes back.
import type { TFunction } from "i18next";
import { invoke } from "../bridge";
import type { EnvironmentCheckResult } from "../commands";
import { useAppStore, type CheckEntry, type CheckId, type CheckStatus } from "../store/appStore";

export const ENV_CHECKS: readonly CheckEntry[] = [
  { id: "os", name: "envCheck.os", status: "pending", detail: "" },
  { id: "node", name: "envCheck.node", status: "pending", detail: "" },
  { id: "npm", name: "envCheck.npm", status: "pending", detail: "" },
  { id: "git", name: "envCheck.git", status: "pending", detail: "" },
  { id: "network", name: "envCheck.network", status: "pending", detail: "" },
  { id: "disk", name: "envCheck.disk", status: "pending", detail: "" },
];

/** A check that has not answered by then is shown as a warning; its late answer is dropped. */
export const CHECK_TIMEOUT_MS = 10_000;

/** Checks whose failure still lets the user go on: the install steps deal with them. */
const NON_BLOCKING: readonly CheckId[] = ["network", "node", "npm"];

export interface CheckTally {
  passed: number;
  warnings: number;
  failures: number;
  settled: number;
  /** Settled share of all checks in whole percent, halves rounded up. */
  progress: number;
  /** A failed check the wizard cannot get past. */
  blocked: boolean;
}

export function tallyChecks(checks: readonly CheckEntry[]): CheckTally {
  const count = (status: CheckStatus) => checks.filter((check) => check.status === status).length;
  const settled = checks.filter((check) => check.status !== "pending" && check.status !== "checking").length;
  return {
    passed: count("passed"),
    warnings: count("warning"),
    failures: count("failed"),
    settled,
    progress: checks.length === 0 ? 0 : Math.round((settled / checks.length) * 100),
    blocked: checks.some((check) => check.status === "failed" && !NON_BLOCKING.includes(check.id)),
  };
}

type Outcome = { answered: EnvironmentCheckResult } | { timedOut: true };

function raceTimer(call: Promise<EnvironmentCheckResult>): Promise<Outcome> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<Outcome>((resolve) => {
    timer = setTimeout(() => resolve({ timedOut: true }), CHECK_TIMEOUT_MS);
  });
  const answer = call.then((answered): Outcome => ({ answered }));
  return Promise.race([answer, timeout]).finally(() => clearTimeout(timer));
}

function text(data: EnvironmentCheckResult["data"], key: string): string | undefined {
  const value = data?.[key];
  return typeof value === "string" ? value : undefined;
}

/** What later steps need from one result; a result without data clears what it would set. */
function storeFindings(id: CheckId, result: EnvironmentCheckResult) {
  const store = useAppStore.getState();
  const data = result.data;
  switch (id) {
    case "os":
      if (data) store.setOsInfo(text(data, "osType") ?? "", text(data, "osVersion") ?? "");
      break;
    case "node": {
      const version = text(data, "version");
      const usable = !!version && result.status === "passed";
      store.setNodeVersion(usable ? version : null);
      store.setNodeRequired(!usable);
      break;
    }
    case "npm":
      store.setNpmVersion(text(data, "npmVersion") ?? null);
      break;
    case "disk":
      store.setDiskSpaceOk(result.status !== "failed");
      break;
    default:
      break;
  }
}

export async function runCheck(id: CheckId, t: TFunction): Promise<void> {
  const store = useAppStore.getState();
  // Both texts in the language of the moment the check starts.
  const timeoutText = t("envCheck.timeout");
  const failedText = t("envCheck.checkFailed");
  store.updateEnvCheck(id, "checking", t("envCheck.checking"));
  let outcome: Outcome;
  try {
    outcome = await raceTimer(invoke("check_environment", { checkId: id }));
  } catch {
    // The error text itself is the native side's; the user gets the screen's own wording.
    store.updateEnvCheck(id, "warning", failedText);
    if (id === "node") {
      store.setNodeVersion(null);
      store.setNodeRequired(true);
    } else if (id === "npm") {
      store.setNpmVersion(null);
    }
    return;
  }
  const result: EnvironmentCheckResult =
    "answered" in outcome ? outcome.answered : { status: "warning", detail: timeoutText, data: null };
  store.updateEnvCheck(id, result.status, result.detail);
  storeFindings(id, result);
}

export async function runAllChecks(t: TFunction): Promise<void> {
  const store = useAppStore.getState();
  store.setEnvChecks(ENV_CHECKS.map((check) => ({ ...check })));
  store.setEnvCheckComplete(false);
  store.setNodeVersion(null);
  store.setNodeRequired(false);
  store.setNpmVersion(null);
  store.setDiskSpaceOk(true);
  await Promise.all(ENV_CHECKS.map((check) => runCheck(check.id, t)));
  useAppStore.getState().setEnvCheckComplete(true);
}
