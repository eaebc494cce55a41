// A confirmation over the whole window: a click on the dimmed overlay closes it, a click
// inside its box does not. However it closes, the clicks that follow at once go nowhere.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { shieldClicks } from "./doubleClick";

interface ConfirmDialogProps {
  icon: ReactNode;
  text: string;
  confirmLabel: string;
  confirmDisabled?: boolean;
  onConfirm: () => void;
  onClose: () => void;
  children?: ReactNode;
}

export function ConfirmDialog({ icon, text, confirmLabel, confirmDisabled, onConfirm, onClose, children }: ConfirmDialogProps) {
  const { t } = useTranslation();
  const closing = (then: () => void) => () => {
    shieldClicks();
    then();
  };
  const close = closing(onClose);
  return (
    <div className="dashboard-confirm-overlay" onClick={close}>
      <div className="dashboard-confirm-dialog" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <div className="dashboard-confirm-icon">{icon}</div>
        <p className="dashboard-confirm-text">{text}</p>
        {children}
        <div className="dashboard-confirm-actions">
          <button type="button" className="dashboard-btn dashboard-btn-secondary" onClick={close}>
            {t("common.cancel")}
          </button>
          <button type="button" className="dashboard-btn dashboard-btn-danger" disabled={confirmDisabled} onClick={closing(onConfirm)}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
