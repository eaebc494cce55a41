// A wizard screen's main button, in the look its screen's prefix gives it (wizard.css): it
// glows while it leads on, which is while it can be pressed unless the screen says otherwise.
import type { ReactNode } from "react";

type WizardPrefix = "envcheck" | "nodeinstall" | "vlinstall" | "apiconfig";

interface PrimaryButtonProps {
  prefix: WizardPrefix;
  enabled: boolean;
  glow?: boolean;
  label: ReactNode;
  onClick: () => void;
}

export function PrimaryButton({ prefix, enabled, glow = enabled, label, onClick }: PrimaryButtonProps) {
  return (
    <button
      type="button"
      className={`${prefix}-btn ${prefix}-btn-primary${glow ? " btn-cta-glow" : ""}`}
      disabled={!enabled}
      onClick={onClick}
    >
      {label}
    </button>
  );
}
