import { AlertTriangle, CheckCircle2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge";
import { useStepNavigation } from "../shell/useStepNavigation";
import { useAppStore } from "../store/appStore";
import { errorText } from "./errorText";
import { LogBox, logEntry, ProgressPanel } from "./install/InstallFeed";
import { MirrorSection } from "./install/MirrorSection";
import { useAutomaticSpeedTest, useMirrorConfig, useSpeedTest, useStoredMirrorChoice } from "./install/mirrors";
import { useInstallEvents } from "./install/useInstallEvents";
import { PrimaryButton } from "./PrimaryButton";
import "../styles/wizard.css";
import "../styles/install.css";

/** Which of the two tools a failed verification names. */
export function missingTools(nodeAvailable: boolean, npmAvailable: boolean): string {
  return [nodeAvailable ? null : "Node.js", npmAvailable ? null : "npm"].filter(Boolean).join(" / ");
}

export function NodeInstallScreen() {
  const { t } = useTranslation();
  const { goToStep } = useStepNavigation();
  const nodeRequired = useAppStore((state) => state.nodeRequired);
  const nodeVersion = useAppStore((state) => state.nodeVersion);
  const status = useAppStore((state) => state.nodeInstallStatus);
  const logs = useAppStore((state) => state.nodeInstallLogs);
  const method = useAppStore((state) => state.nodeInstallMethod);
  const interrupted = useAppStore((state) => state.unfinishedInstall === "node");
  const store = useAppStore.getState();

  const [verifyError, setVerifyError] = useState<string | null>(null);

  const config = useMirrorConfig();
  const { selected: selectedMirror, select, hasSelection } = useStoredMirrorChoice();
  const speed = useSpeedTest(config.nodeMirrors, select);
  useAutomaticSpeedTest(
    nodeRequired,
    { isLoading: config.isLoading, mirrors: config.nodeMirrors },
    hasSelection,
    select,
    speed.runSpeedTest,
  );

  const progress = useInstallEvents("node-install-progress", "node-install-log", (line) =>
    useAppStore.getState().addNodeInstallLog(logEntry("info", line)),
  );

  const installing = status === "installing";
  const succeeded = status === "success";

  const verify = async () => {
    setVerifyError(null);
    try {
      const found = await invoke("verify_node_npm");
      if (found.node_available && found.npm_available) goToStep(3);
      else setVerifyError(t("nodeInstall.verifyFailed", { missing: missingTools(found.node_available, found.npm_available) }));
    } catch (error) {
      setVerifyError(errorText(error));
    }
  };

  const install = async () => {
    const { selectedMirror: mirror, nodeInstallMethod } = useAppStore.getState();
    if (!mirror) return;
    setVerifyError(null);
    store.setUnfinishedInstall(null);
    store.setNodeInstallStatus("installing");
    store.addNodeInstallLog(logEntry("info", t("nodeInstall.installing")));
    try {
      await invoke("install_node", { mirror: mirror.url, method: nodeInstallMethod });
    } catch (error) {
      store.setNodeInstallStatus("error");
      store.addNodeInstallLog(logEntry("error", errorText(error)));
      return;
    }
    try {
      const found = await invoke("verify_node_npm");
      if (found.node_version) store.setNodeVersion(found.node_version);
    } catch {
      // The version stays as it was; the verification below reports what is missing.
    }
    store.setNodeInstallStatus("success");
    store.addNodeInstallLog(logEntry("info", t("nodeInstall.complete")));
    // A successful install moves on by itself once Node.js and npm answer.
    await verify();
  };

  const offersNext = !nodeRequired || succeeded;
  const label = installing
    ? t("nodeInstall.installing")
    : offersNext
      ? t("btn.next")
      : status === "error"
        ? t("btn.retry")
        : t("nodeInstall.installBtn");
  const enabled = !installing && (offersNext || selectedMirror !== null);
  const glow = !installing && (selectedMirror !== null || offersNext);

  return (
    <div className="nodeinstall-page">
      <div className="nodeinstall-header">
        <h1>{t("nodeInstall.title")}</h1>
        <p>{t("nodeInstall.description")}</p>
      </div>

      <div className="nodeinstall-content">
        {interrupted && (
          <div className="nodeinstall-verify-error nodeinstall-unfinished">
            <AlertTriangle />
            <span>{t("common.installUnfinished")}</span>
          </div>
        )}

        {!nodeRequired && nodeVersion && (
          <div className="nodeinstall-skip">
            <CheckCircle2 />
            <span className="nodeinstall-skip-text">
              {t("nodeInstall.alreadyInstalled", { version: nodeVersion.replace(/^v/, "") })}
            </span>
          </div>
        )}

        {nodeRequired && (
          <>
            {/* The portable Node.js is the one method that can work where this program runs: its
                nvm route ends in an error on every system, so nvm is not offered. */}
            <div className="nodeinstall-methods">
              <div
                className={`nodeinstall-method${method === "direct" ? " selected" : ""}`}
                onClick={() => {
                  if (!installing) store.setNodeInstallMethod("direct");
                }}
              >
                <div className="nodeinstall-method-name">
                  {t("nodeInstall.directInstall")}
                  <span className="nodeinstall-method-badge">{t("nodeInstall.recommended")}</span>
                </div>
                <div className="nodeinstall-method-desc">{t("nodeInstall.directDesc")}</div>
              </div>
            </div>

            <MirrorSection
              prefix="nodeinstall"
              titleKey="nodeInstall.mirrorSelect"
              mirrors={config.nodeMirrors}
              isLoading={config.isLoading}
              selectedUrl={selectedMirror?.url}
              onSelect={select}
              speed={speed}
              installing={installing}
              showUrl={false}
            />

            {installing && <ProgressPanel prefix="nodeinstall" percent={progress.percent} status={progress.message} />}
            {logs.length > 0 && <LogBox prefix="nodeinstall" logs={logs} />}
          </>
        )}

        {verifyError !== null && (
          <div className="nodeinstall-verify-error">
            <AlertTriangle />
            <span>{verifyError}</span>
          </div>
        )}
      </div>

      <div className="nodeinstall-actions">
        <button type="button" className="nodeinstall-btn nodeinstall-btn-secondary" disabled={installing} onClick={() => goToStep(1)}>
          {t("btn.prev")}
        </button>
        <PrimaryButton
          prefix="nodeinstall"
          enabled={enabled}
          glow={glow}
          label={label}
          onClick={() => void (offersNext ? verify() : install())}
        />
      </div>
    </div>
  );
}
