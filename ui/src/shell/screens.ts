// Every screen the page does not show first, each fetched as a chunk of its own, so the start
// carries only the first screen's code. A new screen is added here, once, and drawn as the
// component this module gives. After the first screen is up, `preloadScreens` fetches the rest,
// so moving to another screen never waits for its code.
import { lazy, type ComponentType } from "react";

type Loader = () => Promise<unknown>;
const loaders: Loader[] = [];

function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>) {
  let loading: Promise<{ default: ComponentType<P> }> | undefined;
  const once = () => (loading ??= load().then((component) => ({ default: component })));
  loaders.push(once);
  return lazy(once);
}

export const DashboardScreen = lazyScreen(() => import("../screens/DashboardScreen").then((m) => m.DashboardScreen));
export const WizardStepPlaceholder = lazyScreen(() =>
  import("../screens/placeholders").then((m) => m.WizardStepPlaceholder),
);
export const ApiConfigPlaceholder = lazyScreen(() => import("../screens/placeholders").then((m) => m.ApiConfigPlaceholder));
export const CompletionPlaceholder = lazyScreen(() =>
  import("../screens/placeholders").then((m) => m.CompletionPlaceholder),
);

/** Fetches every screen's code; a screen already fetched is not fetched again. */
export async function preloadScreens(): Promise<void> {
  await Promise.all(loaders.map((load) => load().catch(() => undefined)));
}
