import { AlertTriangle, Info } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge";
import { useStepNavigation } from "../shell/useStepNavigation";
import { useAppStore } from "../store/appStore";
import { errorText } from "./errorText";
import { LogBox, logEntry, ProgressPanel } from "./install/InstallFeed";
import { MirrorSection } from "./install/MirrorSection";
import { useAutomaticSpeedTest, useMirrorConfig, useScreenMirrorChoice, useSpeedTest } from "./install/mirrors";
import { useInstallEvents } from "./install/useInstallEvents";
import { PrimaryButton } from "./PrimaryButton";
import "../styles/wizard.css";
import "../styles/install.css";

export function VelmarinInstallScreen() {
  const { t } = useTranslation();
  const { goToStep } = useStepNavigation();
  const status = useAppStore((state) => state.velmarinInstallStatus);
  const logs = useAppStore((state) => state.velmarinInstallLogs);
  const osType = useAppStore((state) => state.osType);
  const nodeRequired = useAppStore((state) => state.nodeRequired);
  const interrupted = useAppStore((state) => state.unfinishedInstall === "velmarin");
  const store = useAppStore.getState();

  /** Unknown until the entry check answers. */
  const [npmAvailable, setNpmAvailable] = useState<boolean | null>(null);

  useEffect(() => {
    let mounted = true;
    invoke("verify_node_npm").then(
      (found) => mounted && setNpmAvailable(found.npm_available),
      () => mounted && setNpmAvailable(false),
    );
    return () => {
      mounted = false;
    };
  }, []);

  const config = useMirrorConfig();
  const { selected, select, hasSelection } = useScreenMirrorChoice();
  const speed = useSpeedTest(config.npmMirrors, select);
  useAutomaticSpeedTest(true, { isLoading: config.isLoading, mirrors: config.npmMirrors }, hasSelection, select, speed.runSpeedTest);

  const progress = useInstallEvents("velmarin-install-progress", "velmarin-install-log", (line) =>
    useAppStore.getState().addVelmarinInstallLog(logEntry("info", line)),
  );

  const installing = status === "installing";
  const succeeded = status === "success";
  const ready = selected !== null && npmAvailable === true;

  const install = async () => {
    if (!selected) return;
    store.setUnfinishedInstall(null);
    store.setVelmarinInstallStatus("installing");
    store.addVelmarinInstallLog(logEntry("info", t("velmarinInstall.installing")));
    try {
      const result = await invoke("install_velmarin", { mirror: selected.url });
      store.setVelmarinVersion(result.version);
      store.setVelmarinInstallStatus("success");
      store.addVelmarinInstallLog(logEntry("info", t("velmarinInstall.complete")));
      goToStep(4);
    } catch (error) {
      store.setVelmarinInstallStatus("error");
      store.addVelmarinInstallLog(logEntry("error", errorText(error)));
    }
  };

  const label = installing
    ? t("velmarinInstall.installing")
    : succeeded
      ? t("btn.next")
      : status === "error"
        ? t("btn.retry")
        : t("velmarinInstall.installBtn");
  const enabled = !installing && (succeeded || ready);

  return (
    <div className="vlinstall-page">
      <div className="vlinstall-header">
        <h1>{t("velmarinInstall.title")}</h1>
        <p>{t("velmarinInstall.description")}</p>
      </div>

      <div className="vlinstall-notices">
        {interrupted && (
          <div className="vlinstall-notice vlinstall-notice-warn vlinstall-unfinished">
            <AlertTriangle size={16} />
            <span>{t("common.installUnfinished")}</span>
          </div>
        )}
        {osType === "windows" && (
          <div className="vlinstall-notice vlinstall-notice-warn">
            <AlertTriangle size={16} />
            <span>{t("velmarinInstall.winConsoleWarning")}</span>
          </div>
        )}
        <div className="vlinstall-notice vlinstall-notice-info">
          <Info size={16} />
          <span>{t("velmarinInstall.strategy")}</span>
        </div>
      </div>

      <div className="vlinstall-content">
        {npmAvailable === false && (
          <div className="vlinstall-npm-error">
            <AlertTriangle />
            <div>
              <div className="vlinstall-npm-error-title">{t("velmarinInstall.npmNotAvailable")}</div>
              <div className="vlinstall-npm-error-hint">{t("velmarinInstall.npmNotAvailableHint")}</div>
            </div>
          </div>
        )}

        <MirrorSection
          prefix="vlinstall"
          titleKey="velmarinInstall.selectMirror"
          mirrors={config.npmMirrors}
          isLoading={config.isLoading}
          selectedUrl={selected?.url}
          onSelect={select}
          speed={speed}
          installing={installing}
          showUrl
        />

        {installing && (
          <ProgressPanel prefix="vlinstall" percent={progress.percent} status={progress.message || t("velmarinInstall.installing")} />
        )}
        {logs.length > 0 && <LogBox prefix="vlinstall" logs={logs} />}
      </div>

      <div className="vlinstall-actions">
        <button
          type="button"
          className="vlinstall-btn vlinstall-btn-secondary"
          disabled={installing}
          onClick={() => goToStep(nodeRequired ? 2 : 1)}
        >
          {t("btn.prev")}
        </button>
        <PrimaryButton prefix="vlinstall" enabled={enabled} label={label} onClick={() => void (succeeded ? goToStep(4) : install())} />
      </div>
    </div>
  );
}
