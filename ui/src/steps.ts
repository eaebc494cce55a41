// The wizard's six steps: their paths, in order, and the dictionary keys of their names.

export const STEP_ROUTES = ["/", "/env-check", "/node-install", "/velmarin-install", "/api-config", "/completion"] as const;

export const STEP_LABELS = [
  "steps.welcome",
  "steps.envCheck",
  "steps.nodeInstall",
  "steps.velmarinInstall",
  "steps.apiConfig",
  "steps.completion",
] as const;

export const LAST_STEP = STEP_ROUTES.length - 1;

export type StepStatus = "completed" | "active" | "pending" | "error";

export interface StepEntry {
  /** Dictionary key of the step's name. */
  label: string;
  status: StepStatus;
}

/** The step a path belongs to; a path outside the wizard counts as the first step. */
export function stepIndexOf(path: string): number {
  const index = (STEP_ROUTES as readonly string[]).indexOf(path);
  return index < 0 ? 0 : index;
}

/** The sidebar's entries: the steps before the current one done, the current one active. */
export function stepList(current: number): StepEntry[] {
  return STEP_LABELS.map((label, index) => ({
    label,
    status: index < current ? "completed" : index === current ? "active" : "pending",
  }));
}

/** A step number brought into the wizard's range. */
export function clampStep(step: number): number {
  return Math.max(0, Math.min(step, LAST_STEP));
}
