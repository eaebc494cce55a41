// Reads of the product's status made by the dashboard: once at a showing whose gateway was not
// running, and after an uninstall that left warnings and so keeps the screen up, when what it
// removed must no longer show as installed or running.
import { useCallback, useRef } from "react";
import { invoke } from "../../bridge";
import type { VelmarinStatus } from "../../commands";

/**
 * A function that reads the status once and resolves with it, or with null when the read
 * failed or a later read was asked for meanwhile: an earlier read may have looked before the
 * action that the later one follows, so only the last one asked for is worth showing.
 */
export function useStatusRead(): () => Promise<VelmarinStatus | null> {
  const asked = useRef(0);
  return useCallback(async () => {
    const ticket = ++asked.current;
    try {
      const status = await invoke("check_velmarin_status");
      return ticket === asked.current ? status : null;
    } catch {
      return null;
    }
  }, []);
}
