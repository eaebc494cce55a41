// The screen shown instead of the wizard once Velmarin is installed: the gateway's state and
// its controls, the versions and the update, diagnostics and repair, and the ways back into
// the wizard. It starts from its properties each time it is shown and keeps nothing after.
import {
  Circle,
  CircleAlert,
  CircleArrowUp,
  CircleCheck,
  Globe,
  RefreshCw,
  Rocket,
  RotateCcw,
  Settings,
  Sparkles,
  Square,
  Stethoscope,
  Trash2,
  Wrench,
} from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke, openUrl } from "../bridge";
import type { VelmarinStatus } from "../commands";
import { SITE_TIPS_URL } from "../site";
import { ActionButton, ActionRow, Spinner, type RowAction } from "./dashboard/ActionButton";
import { ConfirmDialog } from "./dashboard/ConfirmDialog";
import { useOncePerDoubleClick } from "./dashboard/doubleClick";
import { ActionFeedback } from "./dashboard/Feedback";
import { shownAddress, tokenOf, withoutTokens } from "./dashboard/gatewayAddress";
import { afterFirstColon, hasWarnings } from "./dashboard/uninstallReport";
import { anyChosen, INITIAL_CHOICES, UninstallOptions, type UninstallChoices } from "./dashboard/UninstallOptions";
import { useAction, type Message, type Outcome } from "./dashboard/useAction";
import { useStatusRead } from "./dashboard/useStatusRead";
import "../styles/gateway.css";
import "../styles/dashboard.css";

export interface DashboardProps {
  /** False once a status read found Velmarin gone (an uninstall that left warnings); true by default. */
  installed?: boolean;
  currentVersion: string | null;
  latestVersion: string | null;
  needsUpdate: boolean;
  running: boolean;
  gatewayUrl: string;
  onReinstall: () => void;
  onReconfigureApi: () => void;
  onUninstall: () => void;
  /**
   * Told what this showing has learnt of the product since its properties were read (the
   * gateway started or stopped, a new version installed), so that the next showing, after a
   * reconfiguration say, starts from the truth rather than from the record of the start.
   */
  onStatusChange?: (change: Partial<VelmarinStatus>) => void;
}

/** How long a successful uninstall stays on screen before the wizard takes over. */
export const UNINSTALL_HANDOVER_MS = 1500;

// Neither the browser nor its failure is the screen's business: the user sees the page open or not.
function openQuietly(url: string) {
  openUrl(url).catch(() => undefined);
}

const said = (key: string, values?: Record<string, string>): Outcome => ({ phase: "success", message: { key, values } });
const failedQuietly = (): Outcome => ({ phase: "error", message: null });

export function DashboardScreen({
  installed: installedAtShow = true,
  currentVersion,
  latestVersion,
  needsUpdate,
  running: runningAtShow,
  gatewayUrl,
  onReinstall,
  onReconfigureApi,
  onUninstall,
  onStatusChange,
}: DashboardProps) {
  const { t } = useTranslation();
  const [running, setRunningShown] = useState(runningAtShow);
  const [checkingStatus, setCheckingStatus] = useState(!runningAtShow);
  const statusReread = useRef(false);
  const readStatus = useStatusRead();
  const [installed, setInstalled] = useState(installedAtShow);

  const launch = useAction();
  const restart = useAction();
  const stop = useAction();
  const update = useAction();
  const doctor = useAction();
  const repair = useAction();
  const uninstall = useAction();
  const [version, setVersion] = useState(currentVersion);
  const [uninstallReport, setUninstallReport] = useState<string | null>(null);

  const [reinstallOpen, setReinstallOpen] = useState(false);
  const [uninstallOpen, setUninstallOpen] = useState(false);
  const [choices, setChoices] = useState<UninstallChoices>(INITIAL_CHOICES);

  // Tokens seen in any address the native side gave this showing; none of them is ever drawn.
  const tokens = useRef(new Set<string>());
  const learnTokens = (url: string) => {
    const token = tokenOf(url);
    if (token) tokens.current.add(token);
  };
  learnTokens(gatewayUrl);
  // The newest address the native side gave: a launch or a restart answers the one it opened,
  // with the token the gateway was started with, which the status read at showing may predate.
  const [address, setAddress] = useState(gatewayUrl);
  /** The gateway's state, and the address it answered with where there is one. */
  const learnGateway = (value: boolean, newAddress = "") => {
    setRunningShown(value);
    learnTokens(newAddress);
    if (newAddress === "") {
      onStatusChange?.({ running: value });
      return;
    }
    setAddress(newAddress);
    onStatusChange?.({ running: value, gateway_url: newAddress });
  };
  // Texts of the native side are shown as they came, less any token.
  const shown = (message: Message | null) =>
    message === null ? null : "key" in message ? t(message.key, message.values) : withoutTokens(message.text, tokens.current);

  // A stopped gateway may have been started since the shell read the status: ask once more,
  // once per showing (the ref also survives the development double mount).
  useEffect(() => {
    if (runningAtShow || statusReread.current) return;
    statusReread.current = true;
    void readStatus().then((status) => {
      if (status) learnGateway(status.running, status.gateway_url);
      setCheckingStatus(false);
    });
    // Only the showing matters, not later property values.
  }, []);

  /** After an uninstall that leaves the screen up: the product itself may be gone too. */
  const rereadProduct = () =>
    void readStatus().then((status) => {
      if (!status) return;
      learnGateway(status.running, status.gateway_url);
      setInstalled(status.installed);
      setVersion(status.current_version);
      onStatusChange?.({ installed: status.installed, current_version: status.current_version });
    });

  const openWebUI = useOncePerDoubleClick(() => openQuietly(address));

  const startLaunch = () =>
    launch.run(
      () => invoke("launch_velmarin"),
      (opened) => {
        learnGateway(true, opened);
        // The reply is the address the browser was given; only its presence is shown.
        return opened === "" ? { phase: "success", message: null } : said("dashboard.launchSuccess");
      },
    );
  // A failed restart or stop shows nothing and leaves the banner as it was: the button coming
  // back is the answer.
  const startRestart = () =>
    restart.run(
      () => invoke("restart_velmarin_gateway"),
      (restarted) => {
        learnGateway(true, restarted);
        return said("dashboard.restartSuccess");
      },
      failedQuietly,
    );
  const startStop = () =>
    stop.run(
      () => invoke("stop_velmarin_gateway"),
      () => {
        learnGateway(false);
        return said("dashboard.stopSuccess");
      },
      failedQuietly,
    );
  const startUpdate = () =>
    update.run(
      () => invoke("update_velmarin"),
      (updated) => {
        setVersion(updated);
        onStatusChange?.({ current_version: updated, needs_update: false });
        return said("dashboard.updateSuccess", { version: updated });
      },
    );
  const output = (text: string): Outcome => ({ phase: "success", message: { text } });
  const startDoctor = () => doctor.run(() => invoke("velmarin_doctor"), output);
  const startRepair = () => repair.run(() => invoke("repair_velmarin"), output);

  const startUninstall = () => {
    setUninstallOpen(false);
    setUninstallReport(null);
    uninstall.run(
      () => invoke("uninstall_components", choices),
      (summary) => {
        // Some step did not finish: the user reads what is left instead of being sent to a
        // fresh install as if everything were gone, beside what a read finds of the product.
        if (hasWarnings(summary)) {
          setUninstallReport(summary);
          rereadProduct();
          return { phase: "warning", message: { key: "dashboard.uninstallWarnings" } };
        }
        // Handed over even if the screen is left meanwhile: the product is gone either way.
        setTimeout(onUninstall, UNINSTALL_HANDOVER_MS);
        return said("dashboard.uninstallSuccess");
      },
      (error) => ({ phase: "error", message: { text: afterFirstColon(error) } }),
    );
  };

  const confirmReinstall = () => {
    setReinstallOpen(false);
    onReinstall();
  };

  const updateOffered = installed && needsUpdate && update.phase !== "success";
  const doctorOutput = shown(doctor.message);
  const repairOutput = shown(repair.message);

  const gatewayRow: [RowAction, RowAction] = [
    { icon: RefreshCw, labelKey: "dashboard.restart", busyKey: "dashboard.restarting", action: restart, start: startRestart },
    {
      icon: Square,
      labelKey: "dashboard.stopGateway",
      busyKey: "dashboard.stopping",
      action: stop,
      start: startStop,
      unavailable: !running,
    },
  ];
  const diagnosticsRow: [RowAction, RowAction] = [
    { icon: Stethoscope, labelKey: "dashboard.doctor", busyKey: "dashboard.doctorRunning", action: doctor, start: startDoctor },
    { icon: Wrench, labelKey: "dashboard.repair", busyKey: "dashboard.repairRunning", action: repair, start: startRepair },
  ];

  return (
    <div className="dashboard-page">
      <div className="dashboard-scroll">
        <div className="dashboard-header">
          <div className={running ? "dashboard-icon dashboard-icon--running" : "dashboard-icon"}>
            <CircleCheck />
          </div>
          <h1 className="dashboard-title">{t("dashboard.title")}</h1>
          <p className="dashboard-subtitle">{t(installed ? "dashboard.subtitle" : "dashboard.subtitleNotInstalled")}</p>
        </div>

        {checkingStatus ? (
          <div className="dashboard-status-checking">
            <Spinner size={16} />
            <span>{t("dashboard.checkingStatus")}</span>
          </div>
        ) : running ? (
          // The banner is one target: its button opens the same address, once, through the banner.
          <div className="dashboard-running-banner" onClick={openWebUI}>
            <div className="dashboard-running-indicator">
              <Circle size={10} className="dashboard-running-dot" />
              <span>{t("dashboard.gatewayRunning")}</span>
            </div>
            <p className="dashboard-running-hint">{t("dashboard.webUIHint")}</p>
            <button type="button" className="dashboard-btn dashboard-btn-webui">
              <Globe size={18} />
              <span>{t("dashboard.openWebUI")}</span>
            </button>
            <span className="dashboard-running-url">{shownAddress(address)}</span>
          </div>
        ) : (
          <div className="dashboard-stopped-banner">
            <div className="dashboard-stopped-indicator">
              <Circle size={10} className="dashboard-stopped-dot" />
              <span>{t("dashboard.gatewayStopped")}</span>
            </div>
          </div>
        )}

        <div className="dashboard-version-card">
          <div className="dashboard-version-row">
            <span className="dashboard-version-label">{t("dashboard.version")}</span>
            <span className="dashboard-version-value">v{version ?? "?"}</span>
          </div>
          {latestVersion ? (
            <div className="dashboard-version-row">
              <span className="dashboard-version-label">{t("dashboard.latestVersion")}</span>
              <span className="dashboard-version-value">v{latestVersion}</span>
            </div>
          ) : null}
          {/* Of a product no longer there, nothing is up to date. */}
          {installed ? (
            <div className="dashboard-version-status">
              {updateOffered ? (
                <span className="dashboard-badge dashboard-badge-warning">
                  <CircleArrowUp size={14} />
                  {t("dashboard.updateAvailable")}
                </span>
              ) : (
                <span className="dashboard-badge dashboard-badge-success">
                  <CircleCheck size={14} />
                  {t("dashboard.upToDate")}
                </span>
              )}
            </div>
          ) : null}
        </div>

        {updateOffered ? (
          <ActionButton
            className="dashboard-btn dashboard-btn-update"
            icon={CircleArrowUp}
            iconSize={18}
            label={t("dashboard.updateTo", { version: latestVersion })}
            busy={update.busy}
            busyLabel={t("dashboard.updating")}
            onClick={startUpdate}
          />
        ) : null}
        <ActionFeedback phase={update.phase} text={shown(update.message)} shows={["success", "error"]} />

        <h3 className="dashboard-section-title">{t("dashboard.managementTitle")}</h3>
        <div className="dashboard-actions">
          {running ? (
            <button type="button" className="dashboard-btn dashboard-btn-primary btn-cta-glow" onClick={openWebUI}>
              <Globe size={18} />
              <span>{t("dashboard.openWebUI")}</span>
            </button>
          ) : (
            <ActionButton
              className="dashboard-btn dashboard-btn-primary btn-cta-glow"
              icon={Rocket}
              iconSize={18}
              label={t("dashboard.launch")}
              busy={launch.busy}
              busyLabel={t("dashboard.launching")}
              onClick={startLaunch}
            />
          )}
          <ActionRow actions={gatewayRow} />
        </div>
        <ActionFeedback phase={launch.phase} text={shown(launch.message)} shows={["success", "error"]} />
        <ActionFeedback phase={restart.phase} text={shown(restart.message)} shows={["success"]} />
        <ActionFeedback phase={stop.phase} text={shown(stop.message)} shows={["success"]} />

        <h3 className="dashboard-section-title">{t("dashboard.diagnosticsTitle")}</h3>
        <div className="dashboard-actions">
          <ActionRow actions={diagnosticsRow} />
        </div>
        {doctorOutput ? <pre className="dashboard-doctor-output">{doctorOutput}</pre> : null}
        {repairOutput ? <pre className="dashboard-doctor-output">{repairOutput}</pre> : null}

        <h3 className="dashboard-section-title">{t("dashboard.actions")}</h3>
        <div className="dashboard-actions">
          <button type="button" className="dashboard-btn dashboard-btn-secondary" onClick={onReconfigureApi}>
            <Settings size={16} />
            <span>{t("dashboard.reconfigureApi")}</span>
          </button>
          <button type="button" className="dashboard-btn dashboard-btn-secondary" onClick={() => openQuietly(SITE_TIPS_URL)}>
            <Sparkles size={16} />
            <span>{t("dashboard.viewTutorial")}</span>
          </button>
          <button type="button" className="dashboard-btn dashboard-btn-danger" onClick={() => setReinstallOpen(true)}>
            <RotateCcw size={16} />
            <span>{t("dashboard.reinstall")}</span>
          </button>
          <ActionButton
            className="dashboard-btn dashboard-btn-danger"
            icon={Trash2}
            iconSize={16}
            label={t("dashboard.uninstall")}
            busy={uninstall.busy}
            busyLabel={t("dashboard.uninstalling")}
            unavailable={uninstall.phase === "success"}
            onClick={() => setUninstallOpen(true)}
          />
        </div>
        <ActionFeedback phase={uninstall.phase} text={shown(uninstall.message)} shows={["success", "warning", "error"]} />
        {uninstall.phase === "warning" && uninstallReport ? (
          <pre className="dashboard-doctor-output">{withoutTokens(uninstallReport, tokens.current)}</pre>
        ) : null}
      </div>

      {reinstallOpen ? (
        <ConfirmDialog
          icon={<CircleAlert size={24} />}
          text={t("dashboard.reinstallConfirm")}
          confirmLabel={t("dashboard.reinstall")}
          onConfirm={confirmReinstall}
          onClose={() => setReinstallOpen(false)}
        />
      ) : null}
      {uninstallOpen ? (
        <ConfirmDialog
          icon={<Trash2 size={24} />}
          text={t("dashboard.uninstallConfirm")}
          confirmLabel={t("dashboard.uninstall")}
          confirmDisabled={!anyChosen(choices)}
          onConfirm={startUninstall}
          onClose={() => setUninstallOpen(false)}
        >
          <UninstallOptions choices={choices} onChange={setChoices} />
        </ConfirmDialog>
      ) : null}
    </div>
  );
}
