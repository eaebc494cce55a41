// Stand-ins for the screens that are not built yet. Each takes the inputs its screen will take,
// shows the screen's title and offers the moves the real screen makes, so the frame, the routes
// and the hand-backs can be used from end to end meanwhile.
import { useTranslation } from "react-i18next";
import "../styles/placeholder.css";

export interface DashboardProps {
  currentVersion: string | null;
  latestVersion: string | null;
  needsUpdate: boolean;
  running: boolean;
  gatewayUrl: string;
  onReinstall: () => void;
  onReconfigureApi: () => void;
  onUninstall: () => void;
}

export function DashboardPlaceholder({ currentVersion, running, onReinstall, onReconfigureApi }: DashboardProps) {
  const { t } = useTranslation();
  return (
    <div className="placeholder-page">
      <h2 className="placeholder-title">{t("dashboard.title")}</h2>
      <p className="placeholder-text">{t(running ? "dashboard.gatewayRunning" : "dashboard.gatewayStopped")}</p>
      <p className="placeholder-text">
        {t("dashboard.version")}: {currentVersion ?? "-"}
      </p>
      <div className="placeholder-actions">
        <button type="button" className="placeholder-btn" onClick={onReconfigureApi}>
          {t("dashboard.reconfigureApi")}
        </button>
        <button type="button" className="placeholder-btn" onClick={onReinstall}>
          {t("dashboard.reinstall")}
        </button>
      </div>
    </div>
  );
}
