// The frame around every screen: the header, the contact dialog, the update banner, the
// wizard's step sidebar and the screen itself.
import { CircleHelp, ExternalLink, Languages } from "lucide-react";
import { useState, type KeyboardEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import appIcon from "../../generated/app-icon.png";
import { openUrl } from "../bridge";
import { setLanguage, type Language } from "../i18n";
import type { StepEntry } from "../steps";
import { SITE_HOME_URL } from "../site";
import { ContactDialog } from "./ContactDialog";
import { StepIndicator } from "./StepIndicator";
import "../styles/frame.css";

interface PageLayoutProps {
  children?: ReactNode;
  /** −1 outside the wizard. */
  currentStep: number;
  /** Empty outside the wizard, and then there is no sidebar. */
  steps: StepEntry[];
  banner?: ReactNode;
}

function openSite() {
  // The browser either shows the site or it does not; there is nothing to tell the user.
  openUrl(SITE_HOME_URL).catch(() => undefined);
}

export function PageLayout({ children, currentStep, steps, banner }: PageLayoutProps) {
  const { t, i18n } = useTranslation();
  const [contactOpen, setContactOpen] = useState(false);
  const chinese = i18n.language === "zh-CN";

  const toggleLanguage = () => {
    const next: Language = chinese ? "en-US" : "zh-CN";
    void setLanguage(i18n, next);
  };
  const brandKey = (event: KeyboardEvent) => {
    if (event.key === "Enter") openSite();
  };

  return (
    <div className="layout">
      <header className="layout__header">
        <div className="layout__brand layout__brand--link" role="link" tabIndex={0} onClick={openSite} onKeyDown={brandKey}>
          <img className="layout__logo" src={appIcon} alt="VelmarinX" />
          <h1 className="layout__title">VelmarinX</h1>
        </div>
        <div className="layout__header-actions">
          <button type="button" className="layout__action-btn" title={t("header.website")} onClick={openSite}>
            <ExternalLink size={18} />
            <span>{t("header.website")}</span>
          </button>
          {/* The tooltip names the action in English in both languages, for whoever cannot read the current one. */}
          <button type="button" className="layout__action-btn" title="Switch language" onClick={toggleLanguage}>
            <Languages size={18} />
            <span>{t(chinese ? "lang.en" : "lang.zh")}</span>
          </button>
          <button
            type="button"
            className="layout__action-btn"
            title={t("completion.contactAuthor")}
            aria-label={t("completion.contactAuthor")}
            onClick={() => setContactOpen(true)}
          >
            <CircleHelp size={18} />
          </button>
        </div>
      </header>
      {contactOpen && <ContactDialog onClose={() => setContactOpen(false)} />}
      {banner}
      <div className="layout__body">
        {steps.length > 0 && (
          <aside className="layout__sidebar">
            <StepIndicator steps={steps} currentStep={currentStep} totalSteps={steps.length} />
          </aside>
        )}
        <main className="layout__content">{children}</main>
      </div>
    </div>
  );
}
