// A dashboard button that runs a command: while the command is out it shows a turning loader
// and its busy label, and it cannot be pressed.
import { LoaderCircle, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { Action } from "./useAction";

interface ActionButtonProps {
  className: string;
  icon: LucideIcon;
  iconSize: number;
  label: string;
  busy: boolean;
  busyLabel: string;
  /** Disabled for another reason than its own command being out. */
  unavailable?: boolean;
  onClick: () => void;
}

export function Spinner({ size }: { size: number }) {
  return <LoaderCircle size={size} className="dashboard-spin" />;
}

export function ActionButton({ className, icon: Icon, iconSize, label, busy, busyLabel, unavailable, onClick }: ActionButtonProps) {
  return (
    <button type="button" className={className} disabled={busy || unavailable} onClick={onClick}>
      {busy ? <Spinner size={iconSize} /> : <Icon size={iconSize} />}
      <span>{busy ? busyLabel : label}</span>
    </button>
  );
}

/** One command of a row of two: its button's icon and dictionary keys, its run, and how to start it. */
export interface RowAction {
  icon: LucideIcon;
  labelKey: string;
  busyKey: string;
  action: Action;
  start: () => void;
  unavailable?: boolean;
}

/** Two commands' buttons side by side, each half the row wide. */
export function ActionRow({ actions }: { actions: readonly [RowAction, RowAction] }) {
  const { t } = useTranslation();
  return (
    <div className="dashboard-btn-row">
      {actions.map(({ icon, labelKey, busyKey, action, start, unavailable }) => (
        <ActionButton
          key={labelKey}
          className="dashboard-btn dashboard-btn-secondary dashboard-btn-half"
          icon={icon}
          iconSize={16}
          label={t(labelKey)}
          busy={action.busy}
          busyLabel={t(busyKey)}
          unavailable={unavailable}
          onClick={start}
        />
      ))}
    </div>
  );
}
