import { Bell, CheckCircle2, CircleAlert, Rocket, Sparkles, Users, Wrench, type LucideIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke, openUrl } from "../bridge";
import { ContactQr } from "../frame/ContactQr";
import { SITE_TIPS_URL } from "../site";
import { useAppStore } from "../store/appStore";
import { shownAddress } from "./dashboard/gatewayAddress";
import { errorText } from "./errorText";
import "../styles/gateway.css";
import "../styles/completion.css";

interface BenefitCard {
  icon: LucideIcon;
  color: string;
  stroke: string;
  titleKey: string;
  descKey: string;
}

export const BENEFIT_CARDS: readonly BenefitCard[] = [
  { icon: Sparkles, color: "rgba(96, 165, 250, 0.15)", stroke: "#60A5FA", titleKey: "completion.benefitSkill", descKey: "completion.benefitSkillDesc" },
  { icon: Wrench, color: "rgba(52, 211, 153, 0.15)", stroke: "#34D399", titleKey: "completion.benefitSupport", descKey: "completion.benefitSupportDesc" },
  { icon: Users, color: "rgba(251, 191, 36, 0.15)", stroke: "#FBBF24", titleKey: "completion.benefitCommunity", descKey: "completion.benefitCommunityDesc" },
  { icon: Bell, color: "rgba(255, 77, 77, 0.15)", stroke: "#ff4d4d", titleKey: "completion.benefitBeta", descKey: "completion.benefitBetaDesc" },
];

/** How long the launch's success shows before the dashboard takes over. */
export const HANDOVER_DELAY_MS = 1_500;

type LaunchState = "idle" | "launching" | "success" | "error";

export function CompletionScreen({ onComplete }: { onComplete?: () => void | Promise<void> }) {
  const { t } = useTranslation();
  const nodeVersion = useAppStore((state) => state.nodeVersion);
  const nodeRequired = useAppStore((state) => state.nodeRequired);
  const velmarinVersion = useAppStore((state) => state.velmarinVersion);
  const provider = useAppStore((state) => state.selectedProvider);

  const [launch, setLaunch] = useState<LaunchState>("idle");
  const [message, setMessage] = useState<string | null>(null);
  const handover = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      clearTimeout(handover.current);
    };
  }, []);

  const start = async () => {
    setMessage(null);
    setLaunch("launching");
    try {
      const address = await invoke("launch_velmarin");
      if (!mounted.current) return;
      setLaunch("success");
      setMessage(address);
      if (onComplete) handover.current = setTimeout(() => void onComplete(), HANDOVER_DELAY_MS);
    } catch (error) {
      if (!mounted.current) return;
      setLaunch("error");
      // Shown whole: a launch report carries the diagnostics and the gateway's log after its
      // first ": ", and cutting there would leave a fragment of it.
      setMessage(errorText(error));
    }
  };

  const summary: [label: string, value: string][] = [
    ["Node.js", nodeVersion ?? t(nodeRequired ? "completion.notInstalled" : "envCheck.statusPass")],
    ["Velmarin", velmarinVersion ?? t("completion.notInstalled")],
    [t("apiConfig.selectProvider"), provider ? t(provider.name) : t("completion.notConfigured")],
  ];

  return (
    <div className="completion-page">
      <div className="completion-scroll">
        <div className="completion-icon">
          <CheckCircle2 />
        </div>
        <h1 className="completion-title">{t("completion.congratulations")}</h1>
        <p className="completion-desc">{t("completion.velmarinReady")}</p>

        <div className="completion-summary">
          <h3 className="completion-summary-title">{t("completion.summaryTitle")}</h3>
          <div className="completion-summary-list">
            {summary.map(([label, value]) => (
              <div className="completion-summary-item" key={label}>
                <span className="completion-summary-label">{label}</span>
                <span className="completion-summary-value">{value}</span>
              </div>
            ))}
          </div>
        </div>

        <div className="completion-benefits">
          {BENEFIT_CARDS.map(({ icon: Icon, color, stroke, titleKey, descKey }) => (
            <div className="completion-benefit" key={titleKey}>
              <div className="completion-benefit-icon" style={{ background: color }}>
                <Icon size={20} color={stroke} />
              </div>
              <div>
                <div className="completion-benefit-title">{t(titleKey)}</div>
                <div className="completion-benefit-desc">{t(descKey)}</div>
              </div>
            </div>
          ))}
        </div>

        <div className="completion-qr-cta">
          <h3>{t("completion.scanTitle")}</h3>
          <p>{t("completion.scanDesc")}</p>
          <div className="completion-qr-wrap">
            <ContactQr size={180} />
          </div>
          <p className="completion-qr-hint">{t("completion.scanHint")}</p>
        </div>

        <div className="completion-buttons">
          <button
            type="button"
            className="completion-btn completion-btn-primary btn-cta-glow"
            disabled={launch === "launching" || launch === "success"}
            onClick={() => void start()}
          >
            <Rocket size={18} />
            {t(launch === "launching" ? "completion.launching" : "completion.startUsing")}
          </button>
          {launch === "success" && message && (
            <div className="completion-launch-success">
              <CheckCircle2 size={14} />
              <span>{t("completion.launchSuccess", { url: shownAddress(message) })}</span>
            </div>
          )}
          {launch === "error" && message && (
            <div className="completion-launch-error">
              <CircleAlert size={14} />
              <span>{message}</span>
            </div>
          )}
          {launch === "error" && onComplete && (
            <button type="button" className="completion-btn completion-btn-secondary" onClick={() => void onComplete()}>
              {t("completion.skipToDashboard")}
            </button>
          )}
          <button
            type="button"
            className="completion-btn completion-btn-secondary"
            onClick={() => openUrl(SITE_TIPS_URL).catch(() => undefined)}
          >
            <Sparkles size={18} />
            {t("completion.viewTutorial")}
          </button>
        </div>
      </div>
    </div>
  );
}
