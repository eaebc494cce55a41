// A confirmation over the whole window: a click on the dimmed overlay closes it, a click
// inside its box does not.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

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
  return (
    <div className="dashboard-confirm-overlay" onClick={onClose}>
      <div className="dashboard-confirm-dialog" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <div className="dashboard-confirm-icon">{icon}</div>
        <p className="dashboard-confirm-text">{text}</p>
        {children}
        <div className="dashboard-confirm-actions">
          <button type="button" className="dashboard-btn dashboard-btn-secondary" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="dashboard-btn dashboard-btn-danger" disabled={confirmDisabled} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
