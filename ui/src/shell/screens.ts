// Every screen the page does not show first, each fetched as a chunk of its own, so the start
// carries only the first screen's code. A new screen is added here, once, and drawn as the
// component this module gives. After the first screen is up, `preloadScreens` fetches the rest,
// so moving to another screen never waits for its code.
import { lazy, type ComponentType } from "react";

type Loader = () => Promise<unknown>;
const loaders: Loader[] = [];

/** A screen drawn once its code is there; `preload` fetches that code ahead of the drawing. */
function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>) {
  let loading: Promise<{ default: ComponentType<P> }> | undefined;
  const once = () => (loading ??= load().then((component) => ({ default: component })));
  loaders.push(once);
  return Object.assign(lazy(once), { preload: once });
}

export const EnvCheckScreen = lazyScreen(() => import("../screens/EnvCheckScreen").then((m) => m.EnvCheckScreen));
export const NodeInstallScreen = lazyScreen(() => import("../screens/NodeInstallScreen").then((m) => m.NodeInstallScreen));
export const VelmarinInstallScreen = lazyScreen(() =>
  import("../screens/VelmarinInstallScreen").then((m) => m.VelmarinInstallScreen),
);
export const ApiConfigScreen = lazyScreen(() => import("../screens/ApiConfigScreen").then((m) => m.ApiConfigScreen));
export const CompletionScreen = lazyScreen(() => import("../screens/CompletionScreen").then((m) => m.CompletionScreen));
export const DashboardScreen = lazyScreen(() => import("../screens/DashboardScreen").then((m) => m.DashboardScreen));

/** Fetches every screen's code; a screen already fetched is not fetched again. */
export async function preloadScreens(): Promise<void> {
  await Promise.all(loaders.map((load) => load().catch(() => undefined)));
}
