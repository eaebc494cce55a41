import {
  AlertTriangle,
  CheckCircle2,
  Circle,
  Cpu,
  GitBranch,
  HardDrive,
  Loader2,
  Monitor,
  Package,
  Wifi,
  XCircle,
  type LucideIcon,
} from "lucide-react";
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useStepNavigation } from "../shell/useStepNavigation";
import { useAppStore, type CheckStatus } from "../store/appStore";
import { runAllChecks, tallyChecks } from "./envChecks";
import { PrimaryButton } from "./PrimaryButton";
import "../styles/wizard.css";
import "../styles/envcheck.css";

const CHECK_ICONS: Record<string, LucideIcon> = {
  os: Monitor,
  node: Cpu,
  npm: Package,
  git: GitBranch,
  network: Wifi,
  disk: HardDrive,
};

const STATUS_ICONS: Record<CheckStatus, LucideIcon> = {
  pending: Circle,
  checking: Loader2,
  passed: CheckCircle2,
  warning: AlertTriangle,
  failed: XCircle,
};

const STATUS_BADGES: Record<CheckStatus, string> = {
  pending: "envCheck.statusPending",
  checking: "envCheck.statusChecking",
  passed: "envCheck.statusPass",
  warning: "envCheck.statusWarning",
  failed: "envCheck.statusFail",
};

export function EnvCheckScreen() {
  const { t } = useTranslation();
  const { goToStep } = useStepNavigation();
  const envChecks = useAppStore((state) => state.envChecks);
  const complete = useAppStore((state) => state.envCheckComplete);
  const nodeRequired = useAppStore((state) => state.nodeRequired);

  // Only a first visit (or one after a reset) starts a run; otherwise the store's results show,
  // or a run still going on keeps filling them in.
  useEffect(() => {
    if (useAppStore.getState().envChecks.length === 0) void runAllChecks(t);
  }, []);

  const tally = tallyChecks(envChecks);
  const allPassed = tally.warnings === 0 && tally.failures === 0;
  const canGoOn = complete && !tally.blocked;
  const network = envChecks.find((check) => check.id === "network");
  const networkTrouble = network?.status === "failed" || network?.status === "warning";
  const SummaryIcon = allPassed ? CheckCircle2 : tally.failures > 0 ? XCircle : AlertTriangle;

  return (
    <div className="envcheck-page">
      <div className="envcheck-header">
        <h1>{t("envCheck.title")}</h1>
        <p>{t("envCheck.description")}</p>
      </div>

      {!complete && (
        <div className="envcheck-progress">
          <div className="envcheck-progress-bar">
            <div className="envcheck-progress-fill" style={{ width: `${tally.progress}%` }} />
          </div>
          <div className="envcheck-progress-text">
            {tally.settled}/{envChecks.length}
          </div>
        </div>
      )}

      <div className="envcheck-list">
        {envChecks.map((check) => {
          const StatusIcon = STATUS_ICONS[check.status] ?? Circle;
          const CheckIcon = CHECK_ICONS[check.id] ?? Circle;
          return (
            <div key={check.id} className={`envcheck-item ${check.status}`} data-check={check.id}>
              <div className={`envcheck-icon ${check.status}`}>
                <StatusIcon />
              </div>
              <div className="envcheck-info">
                <div className="envcheck-name">
                  <CheckIcon size={16} />
                  {t(check.name)}
                </div>
                {check.detail !== "" && <div className={`envcheck-detail ${check.status}`}>{check.detail}</div>}
              </div>
              <span className={`envcheck-badge ${check.status}`}>{t(STATUS_BADGES[check.status])}</span>
            </div>
          );
        })}
      </div>

      {complete && (
        <div className={`envcheck-summary ${allPassed ? "all-passed" : "has-issues"}`}>
          <div className="envcheck-summary-icon">
            <SummaryIcon />
          </div>
          <div className="envcheck-summary-text">
            <h3>{t(allPassed ? "envCheck.allPassed" : tally.failures > 0 ? "envCheck.hasFailed" : "envCheck.hasWarnings")}</h3>
            <div className="envcheck-summary-stats">
              <span className="envcheck-stat passed">
                <CheckCircle2 size={12} />
                {t("envCheck.statPassed", { count: tally.passed })}
              </span>
              {tally.warnings > 0 && (
                <span className="envcheck-stat warning">
                  <AlertTriangle size={12} />
                  {t("envCheck.statWarning", { count: tally.warnings })}
                </span>
              )}
              {tally.failures > 0 && (
                <span className="envcheck-stat failed">
                  <XCircle size={12} />
                  {t("envCheck.statFailed", { count: tally.failures })}
                </span>
              )}
            </div>
          </div>
          {networkTrouble && (
            <div className="envcheck-network-warning">
              <Wifi size={12} />
              {t("envCheck.networkWarning")}
            </div>
          )}
        </div>
      )}

      <div className="envcheck-actions">
        <button type="button" className="envcheck-btn envcheck-btn-secondary" onClick={() => goToStep(0)}>
          {t("btn.prev")}
        </button>
        <div className="envcheck-actions-right">
          {complete && (
            <button type="button" className="envcheck-btn envcheck-btn-secondary" onClick={() => void runAllChecks(t)}>
              {t("btn.retry")}
            </button>
          )}
          <PrimaryButton prefix="envcheck" enabled={canGoOn} label={t("btn.next")} onClick={() => goToStep(nodeRequired ? 2 : 3)} />
        </div>
      </div>
    </div>
  );
}
