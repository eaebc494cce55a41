import { ArrowRight } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import appIcon from "../../generated/app-icon.png";
import { appVersion } from "../bridge";
import { useStepNavigation } from "../shell/useStepNavigation";
import "../styles/welcome.css";

const UNKNOWN_VERSION = "0.0.0";

export function WelcomeScreen() {
  const { t } = useTranslation();
  const { goToStep } = useStepNavigation();
  const [version, setVersion] = useState(UNKNOWN_VERSION);

  useEffect(() => {
    let mounted = true;
    appVersion().then(
      (text) => {
        if (mounted) setVersion(text);
      },
      // The version line keeps its placeholder; nothing else depends on it.
      () => undefined,
    );
    return () => {
      mounted = false;
    };
  }, []);

  return (
    <div className="welcome-page">
      <div className="welcome-bg">
        <div className="welcome-glow welcome-glow-1" />
        <div className="welcome-glow welcome-glow-2" />
        <div className="welcome-grid" />
      </div>
      <div className="welcome-logo">
        <img src={appIcon} width={96} height={96} alt="Velmarin" />
      </div>
      <h1 className="welcome-title">
        <span className="welcome-title-icon">🚀</span>
        <span>
          <span className="text-bren">Bren</span>
          <span className="text-noch">noch</span>
        </span>
      </h1>
      <p className="welcome-subtitle">{t("welcome.subtitle")}</p>
      <button type="button" className="welcome-start-btn btn-cta-glow" onClick={() => goToStep(1)}>
        {t("btn.start")}
        <ArrowRight size={20} />
      </button>
      <p className="welcome-version">v{version}</p>
    </div>
  );
}
