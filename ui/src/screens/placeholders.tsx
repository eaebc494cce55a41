// Stand-ins for the screens that are not built yet. Each takes the inputs its screen will take,
// shows the screen's title and offers the moves the real screen makes, so the frame, the routes
// and the hand-backs can be used from end to end meanwhile.
import { useTranslation } from "react-i18next";
import { useStepNavigation } from "../shell/useStepNavigation";
import { STEP_LABELS } from "../shell/steps";
import "../styles/placeholder.css";

export function WizardStepPlaceholder({ step }: { step: number }) {
  const { t } = useTranslation();
  const { goNext, goPrev } = useStepNavigation();
  return (
    <div className="placeholder-page">
      <h2 className="placeholder-title">{t(STEP_LABELS[step])}</h2>
      <div className="placeholder-actions">
        <button type="button" className="placeholder-btn" onClick={() => goPrev(step)}>
          {t("btn.prev")}
        </button>
        <button type="button" className="placeholder-btn placeholder-btn-primary" onClick={() => goNext(step)}>
          {t("btn.next")}
        </button>
      </div>
    </div>
  );
}

interface ApiConfigProps {
  mode: "wizard" | "reconfig";
  onDone?: () => void;
}

export function ApiConfigPlaceholder({ mode, onDone }: ApiConfigProps) {
  const { t } = useTranslation();
  const { goToStep } = useStepNavigation();
  return (
    <div className="placeholder-page">
      <h2 className="placeholder-title">{t("apiConfig.title")}</h2>
      <div className="placeholder-actions">
        {mode === "reconfig" ? (
          <button type="button" className="placeholder-btn placeholder-btn-primary" onClick={onDone}>
            {t("apiConfig.saveAndReturn")}
          </button>
        ) : (
          <>
            <button type="button" className="placeholder-btn" onClick={() => goToStep(3)}>
              {t("btn.prev")}
            </button>
            <button type="button" className="placeholder-btn placeholder-btn-primary" onClick={() => goToStep(5)}>
              {t("apiConfig.skip")}
            </button>
          </>
        )}
      </div>
    </div>
  );
}

export function CompletionPlaceholder({ onComplete }: { onComplete: () => Promise<void> }) {
  const { t } = useTranslation();
  return (
    <div className="placeholder-page">
      <h2 className="placeholder-title">{t("completion.title")}</h2>
      <div className="placeholder-actions">
        <button type="button" className="placeholder-btn placeholder-btn-primary" onClick={() => void onComplete()}>
          {t("completion.startUsing")}
        </button>
      </div>
    </div>
  );
}
