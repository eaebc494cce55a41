import type { VelmarinStatus } from "../commands";

/** Velmarin's local gateway, as the native side addresses it. */
export const GATEWAY_BASE_URL = "http://127.0.0.1:18789";

/**
 * What the dashboard is shown with when the status cannot be read right after a successful
 * launch: the gateway was just started, so it is taken as running at its own address.
 */
export const LAUNCHED_STATUS: VelmarinStatus = {
  installed: true,
  running: true,
  current_version: null,
  latest_version: null,
  needs_update: false,
  gateway_url: GATEWAY_BASE_URL,
};
