// A dashboard button that runs a command: while the command is out it shows a turning loader
// and its busy label, and it cannot be pressed.
import { LoaderCircle, type LucideIcon } from "lucide-react";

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

/** One of two buttons that share a row. */
export function HalfActionButton(props: Omit<ActionButtonProps, "className" | "iconSize">) {
  return <ActionButton className="dashboard-btn dashboard-btn-secondary dashboard-btn-half" iconSize={16} {...props} />;
}
