// The download mirrors of the two install screens: loading their lists from the native side,
// and the speed test that measures every mirror at once and picks the fastest.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../../bridge";
import type { MirrorEntry } from "../../commands";
import { useAppStore, type MirrorOption } from "../../store/appStore";

export interface MirrorConfigState {
  nodeMirrors: MirrorOption[];
  npmMirrors: MirrorOption[];
  nvmInstallScript: string | null;
  nodeVersion: string | null;
  isLoading: boolean;
  isRemote: boolean;
}

const LOADING: MirrorConfigState = {
  nodeMirrors: [],
  npmMirrors: [],
  nvmInstallScript: null,
  nodeVersion: null,
  isLoading: true,
  isRemote: false,
};

function options(entries: MirrorEntry[], type: MirrorOption["type"]): MirrorOption[] {
  return entries.map((entry) => ({ name: entry.name, url: entry.url, type }));
}

/** Loads the mirror lists once per mounting; a failed load leaves both lists empty. */
export function useMirrorConfig(): MirrorConfigState {
  const [state, setState] = useState(LOADING);
  useEffect(() => {
    let mounted = true;
    invoke("fetch_mirror_config")
      .then((config) => {
        const loaded: MirrorConfigState = {
          nodeMirrors: options(config.node_mirrors, "node"),
          npmMirrors: options(config.npm_mirrors, "npm"),
          nvmInstallScript: config.nvm_install_script ?? null,
          nodeVersion: config.node_version ?? null,
          isLoading: false,
          isRemote: config.version > 0,
        };
        if (mounted) setState(loaded);
      })
      .catch(() => {
        // Nothing is shown: the empty list leaves the install unable to start.
        if (mounted) setState((current) => ({ ...current, isLoading: false }));
      });
    return () => {
      mounted = false;
    };
  }, []);
  return state;
}

export interface MirrorChoice {
  selected: MirrorOption | null;
  select(mirror: MirrorOption): void;
  /** Read when the list has loaded, which is after the drawing that asked. */
  hasSelection(): boolean;
}

/**
 * The Node.js screen's chosen mirror. It lives in the store's `selectedMirror`, so that a speed
 * test still running when the screen goes, or a visit back, finds the same choice.
 */
export function useStoredMirrorChoice(): MirrorChoice {
  const selected = useAppStore((state) => state.selectedMirror);
  const select = useCallback((mirror: MirrorOption) => useAppStore.getState().setSelectedMirror(mirror), []);
  const hasSelection = useCallback(() => useAppStore.getState().selectedMirror !== null, []);
  return { selected, select, hasSelection };
}

/**
 * The product screen's chosen mirror: the screen's own, so every visit starts with none and the
 * first mirror is preselected before the speed test picks the fastest.
 */
export function useScreenMirrorChoice(): MirrorChoice {
  const [selected, setSelected] = useState<MirrorOption | null>(null);
  const current = useRef(selected);
  current.current = selected;
  const select = useCallback((mirror: MirrorOption) => {
    current.current = mirror;
    setSelected(mirror);
  }, []);
  const hasSelection = useCallback(() => current.current !== null, []);
  return { selected, select, hasSelection };
}

/** Latency in milliseconds by mirror URL; null where the measurement failed. */
export type SpeedResults = ReadonlyMap<string, number | null>;

/** The URL with the lowest latency; on a tie the one earlier in the list. */
export function fastestUrl(results: SpeedResults): string | undefined {
  let best: [string, number] | undefined;
  for (const [url, latency] of results) {
    if (latency !== null && (best === undefined || latency < best[1])) best = [url, latency];
  }
  return best?.[0];
}

export function latencyLabel(results: SpeedResults, url: string, t: (key: string) => string): string {
  if (!results.has(url)) return t("mirror.untested");
  const latency = results.get(url);
  return latency === null || latency === undefined ? t("velmarinInstall.timeout") : `${latency}ms`;
}

/** Measures every mirror at once; the selection moves to the fastest when all have answered. */
export async function measureMirrors(mirrors: readonly MirrorOption[]): Promise<Map<string, number | null>> {
  const latencies = await Promise.all(
    mirrors.map((mirror) =>
      invoke("test_mirror_latency", { url: mirror.url }).then(
        (ms): number | null => ms,
        (): number | null => null,
      ),
    ),
  );
  const results = new Map<string, number | null>();
  mirrors.forEach((mirror, index) => {
    // Rows compare by URL, so a URL listed twice keeps its first measurement.
    if (!results.has(mirror.url)) results.set(mirror.url, latencies[index]);
  });
  return results;
}

export interface SpeedTest {
  speedResults: SpeedResults;
  testing: boolean;
  fastest: string | undefined;
  runSpeedTest(): Promise<void>;
}

/**
 * The speed test of one screen over its list. `select` receives the fastest mirror; it is also
 * called after the screen has gone, which on the Node.js screen lands in the store.
 */
export function useSpeedTest(mirrors: readonly MirrorOption[], select: (mirror: MirrorOption) => void): SpeedTest {
  const [speedResults, setSpeedResults] = useState<SpeedResults>(() => new Map());
  const [testing, setTesting] = useState(false);

  const runSpeedTest = useCallback(async () => {
    if (mirrors.length === 0) return;
    setTesting(true);
    const results = await measureMirrors(mirrors);
    setSpeedResults(results);
    const best = fastestUrl(results);
    const mirror = best === undefined ? undefined : mirrors.find((candidate) => candidate.url === best);
    if (mirror) select(mirror);
    setTesting(false);
  }, [mirrors, select]);

  return { speedResults, testing, fastest: fastestUrl(speedResults), runSpeedTest };
}

/**
 * The first test of a visit, once the list has loaded: the first mirror is preselected when
 * nothing is, then the fastest replaces it.
 */
export function useAutomaticSpeedTest(
  enabled: boolean,
  config: { isLoading: boolean; mirrors: readonly MirrorOption[] },
  hasSelection: () => boolean,
  select: (mirror: MirrorOption) => void,
  runSpeedTest: () => Promise<void>,
) {
  const { isLoading, mirrors } = config;
  // A reference, not state: a second run of the effect for the same screen must not test again.
  const done = useRef(false);
  useEffect(() => {
    if (!enabled || done.current || isLoading || mirrors.length === 0) return;
    done.current = true;
    if (!hasSelection()) select(mirrors[0]);
    void runSpeedTest();
  }, [enabled, isLoading, mirrors, hasSelection, select, runSpeedTest]);
}
