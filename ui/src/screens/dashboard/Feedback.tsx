// A one-line result under an action: success, warning or error, with its icon.
import { CircleAlert, CircleCheck, TriangleAlert } from "lucide-react";
import type { Phase } from "./useAction";

const ICONS = { success: CircleCheck, warning: TriangleAlert, error: CircleAlert };

type FeedbackKind = keyof typeof ICONS;

export function Feedback({ kind, text }: { kind: FeedbackKind; text: string | null }) {
  if (!text) return null;
  const Icon = ICONS[kind];
  return (
    <div className={`dashboard-feedback dashboard-feedback-${kind}`} role={kind === "success" ? "status" : "alert"}>
      <Icon size={14} />
      <span>{text}</span>
    </div>
  );
}

/** An action's result line, drawn only for the outcomes listed in `shows`. */
export function ActionFeedback({ phase, text, shows }: { phase: Phase; text: string | null; shows: readonly FeedbackKind[] }) {
  const kind = shows.find((shown) => shown === phase);
  return kind ? <Feedback kind={kind} text={text} /> : null;
}
