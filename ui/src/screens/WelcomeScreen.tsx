import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { appVersion } from "../bridge";
import "../styles/welcome.css";

const UNKNOWN_VERSION = "0.0.0";

export function WelcomeScreen() {
  const { t } = useTranslation();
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
      <p className="welcome-subtitle">{t("welcome.subtitle")}</p>
      <p className="welcome-version">v{version}</p>
    </div>
  );
}
