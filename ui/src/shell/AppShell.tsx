// The root screen: decides at start between the install wizard and the dashboard, draws every
// screen inside the page frame, and takes the hand-backs of the dashboard and the completion
// screen.
import { Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import { invoke } from "../bridge";
import type { AppUpdateInfo, UnfinishedInstall, VelmarinStatus } from "../commands";
import { PageLayout } from "../frame/PageLayout";
import { UpdateBanner } from "../frame/UpdateBanner";
import { WelcomeScreen } from "../screens/WelcomeScreen";
import { useAppStore } from "../store/appStore";
import { LAUNCHED_STATUS } from "./gateway";
import {
  ApiConfigScreen,
  CompletionScreen,
  DashboardScreen,
  EnvCheckScreen,
  NodeInstallScreen,
  preloadScreens,
  VelmarinInstallScreen,
} from "./screens";
import { STEP_ROUTES, stepIndexOf, stepList } from "../steps";

type Mode = "loading" | "install" | "dashboard";

/** How long the first status read may take before the wizard is shown anyway. */
export const STATUS_TIMEOUT_MS = 15_000;

/** How long after the first screen shows the other screens' code is fetched. */
const PRELOAD_AFTER_MS = 1_000;

export function AppShell() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [mode, setMode] = useState<Mode>("loading");
  const [status, setStatus] = useState<VelmarinStatus | null>(null);
  const [update, setUpdate] = useState<AppUpdateInfo | null>(null);
  const [bannerDismissed, setBannerDismissed] = useState(false);
  const started = useRef(false);

  // Set while the start hands an installed product over to the dashboard, until the router is there.
  const [enteringDashboard, setEnteringDashboard] = useState(false);

  // The screen of an install that did not finish, which says why it shows again.
  const returnToInstall = useCallback(
    (unfinished: UnfinishedInstall) => {
      const store = useAppStore.getState();
      store.setUnfinishedInstall(unfinished);
      if (unfinished === "node") store.setNodeRequired(true);
      void navigate(unfinished === "node" ? STEP_ROUTES[2] : STEP_ROUTES[3], { replace: true });
    },
    [navigate],
  );

  // A status answer is applied whenever it comes, also after the timer has shown the wizard.
  // The router moves inside a transition that ends only once the dashboard's code is there, and
  // meanwhile it still reports the old path: so the spinner stays while that code is fetched and
  // until the router has arrived, or the wizard would show in between.
  const applyStartStatus = useCallback(
    (record: VelmarinStatus, unfinished: UnfinishedInstall | null) => {
      setStatus(record);
      if (unfinished) {
        returnToInstall(unfinished);
        setMode("install");
        return;
      }
      if (!record.installed) {
        setMode("install");
        return;
      }
      void DashboardScreen.preload()
        .catch(() => undefined)
        .then(() => {
          setEnteringDashboard(true);
          void navigate("/dashboard", { replace: true });
        });
    },
    [navigate, returnToInstall],
  );
  useEffect(() => {
    if (!enteringDashboard || pathname !== "/dashboard") return;
    setEnteringDashboard(false);
    setMode("dashboard");
  }, [enteringDashboard, pathname]);

  useEffect(() => {
    if (started.current) return;
    started.current = true;

    const timer = setTimeout(() => {
      console.warn("[App] check_velmarin_status timed out after 15s, falling back to install flow");
      setMode((current) => (current === "loading" ? "install" : current));
    }, STATUS_TIMEOUT_MS);
    // An install the program was closed in is not taken for a finished one, however much of it
    // is on disk: the start goes back to it.
    const unfinished = invoke("unfinished_install").catch((error: unknown) => {
      console.warn("[App] unfinished_install failed:", error);
      return null;
    });
    invoke("check_velmarin_status").then(
      async (record) => {
        const interrupted = await unfinished;
        clearTimeout(timer);
        applyStartStatus(record, interrupted);
      },
      async (error: unknown) => {
        console.warn("[App] check_velmarin_status failed:", error);
        const interrupted = await unfinished;
        clearTimeout(timer);
        if (interrupted) returnToInstall(interrupted);
        setMode("install");
      },
    );

    invoke("check_app_update").then(
      (info) => {
        if (info.has_update) setUpdate(info);
      },
      (error: unknown) => console.warn("[App] check_app_update failed:", error),
    );
  }, [applyStartStatus, returnToInstall]);

  const showDashboard = useCallback(
    (record: VelmarinStatus) => {
      setStatus(record);
      setMode("dashboard");
      void navigate("/dashboard", { replace: true });
    },
    [navigate],
  );

  const afterLaunch = useCallback(async () => {
    let record: VelmarinStatus;
    try {
      record = await invoke("check_velmarin_status");
    } catch {
      record = LAUNCHED_STATUS;
    }
    showDashboard(record);
  }, [showDashboard]);

  const reinstall = useCallback(() => {
    useAppStore.getState().resetAll();
    setMode("install");
    void navigate("/", { replace: true });
  }, [navigate]);

  const uninstalled = useCallback(() => {
    useAppStore.getState().resetAll();
    setStatus(null);
    setMode("install");
    void navigate("/", { replace: true });
  }, [navigate]);

  // Once the first screen is up and painted, the others' code is fetched while the user reads
  // it; fetched at once, its parsing would hold the first screen's paint up.
  const shown = mode !== "loading";
  useEffect(() => {
    if (!shown) return;
    const timer = setTimeout(() => void preloadScreens(), PRELOAD_AFTER_MS);
    return () => clearTimeout(timer);
  }, [shown]);

  // What the dashboard learns stays with the record, for its next showing; a record already
  // dropped by an uninstall stays dropped.
  const keepStatusChange = useCallback(
    (change: Partial<VelmarinStatus>) => setStatus((held) => (held ? { ...held, ...change } : held)),
    [],
  );

  const reconfigureApi = useCallback(() => void navigate("/reconfig-api", { replace: true }), [navigate]);
  const reconfigured = useCallback(() => void navigate("/dashboard", { replace: true }), [navigate]);

  if (mode === "loading") {
    return (
      <div className="app-loading">
        <div className="app-loading-spinner" />
      </div>
    );
  }

  const banner =
    update && !bannerDismissed ? (
      <UpdateBanner updateInfo={update} onDismiss={() => setBannerDismissed(true)} />
    ) : null;

  const dashboard = status ? (
    <DashboardScreen
      installed={status.installed}
      currentVersion={status.current_version}
      latestVersion={status.latest_version}
      needsUpdate={status.needs_update}
      running={status.running}
      gatewayUrl={status.gateway_url}
      onReinstall={reinstall}
      onReconfigureApi={reconfigureApi}
      onUninstall={uninstalled}
      onStatusChange={keepStatusChange}
    />
  ) : null;

  if (pathname === "/reconfig-api") {
    return (
      <PageLayout currentStep={-1} steps={[]} banner={banner}>
        <Suspense fallback={null}>
          <ApiConfigScreen mode="reconfig" onDone={reconfigured} />
        </Suspense>
      </PageLayout>
    );
  }
  if (pathname === "/dashboard" && dashboard) {
    return (
      <PageLayout currentStep={-1} steps={[]} banner={banner}>
        <Suspense fallback={null}>{dashboard}</Suspense>
      </PageLayout>
    );
  }

  const current = stepIndexOf(pathname);
  return (
    <PageLayout currentStep={current} steps={stepList(current)} banner={banner}>
      <Suspense fallback={null}>{wizardScreen(pathname, afterLaunch)}</Suspense>
    </PageLayout>
  );
}

/** The wizard screen whose path is exactly this one, if any. */
function wizardScreen(pathname: string, onComplete: () => Promise<void>): ReactNode {
  switch (pathname) {
    case STEP_ROUTES[0]:
      return <WelcomeScreen />;
    case STEP_ROUTES[1]:
      return <EnvCheckScreen />;
    case STEP_ROUTES[2]:
      return <NodeInstallScreen />;
    case STEP_ROUTES[3]:
      return <VelmarinInstallScreen />;
    case STEP_ROUTES[4]:
      return <ApiConfigScreen mode="wizard" />;
    case STEP_ROUTES[5]:
      return <CompletionScreen onComplete={onComplete} />;
    default:
      return null;
  }
}
