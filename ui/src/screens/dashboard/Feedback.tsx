// A one-line result under an action: success, warning or error, with its icon.
import { CircleAlert, CircleCheck, TriangleAlert } from "lucide-react";

const ICONS = { success: CircleCheck, warning: TriangleAlert, error: CircleAlert };

export function Feedback({ kind, text }: { kind: keyof typeof ICONS; text: string | null }) {
  if (!text) return null;
  const Icon = ICONS[kind];
  return (
    <div className={`dashboard-feedback dashboard-feedback-${kind}`} role={kind === "success" ? "status" : "alert"}>
      <Icon size={14} />
      <span>{text}</span>
    </div>
  );
}
