// The wizard's step list in the sidebar: a dot per step (a check mark once done, else its
// number), its name, and the line down to the next step.
import { Check } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { StepEntry } from "../steps";

interface StepIndicatorProps {
  steps: StepEntry[];
  /** Kept for the callers' sake; the drawing follows the statuses alone. */
  currentStep: number;
  totalSteps: number;
}

export function StepIndicator({ steps }: StepIndicatorProps) {
  const { t } = useTranslation();
  return (
    <nav className="step-indicator">
      {steps.map((step, index) => {
        const highlighted = step.status === "active" || step.status === "completed";
        return (
          <div key={step.label} className="step-indicator__item">
            {index < steps.length - 1 && (
              <div
                className={`step-indicator__line${step.status === "completed" ? " step-indicator__line--completed" : ""}`}
              />
            )}
            <div className={`step-indicator__dot step-indicator__dot--${step.status}`}>
              {step.status === "completed" ? (
                <Check size={14} strokeWidth={3} />
              ) : (
                <span className="step-indicator__number">{index + 1}</span>
              )}
            </div>
            <span
              className={`step-indicator__label${highlighted ? ` step-indicator__label--${step.status}` : ""}`}
            >
              {t(step.label)}
            </span>
          </div>
        );
      })}
    </nav>
  );
}
