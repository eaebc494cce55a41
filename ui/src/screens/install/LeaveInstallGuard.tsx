// While an install runs, closing the window asks first: the install would be left half-done,
// which the next start then returns to.
import { AlertTriangle } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { closeWindow, listen, type UnlistenFn } from "../../bridge";
import { ConfirmDialog } from "../dashboard/ConfirmDialog";
import { liftClickShield } from "../dashboard/doubleClick";
import "../../styles/dashboard.css";

export function LeaveInstallGuard({ active }: { active: boolean }) {
  const { t } = useTranslation();
  const [asking, setAsking] = useState(false);

  useEffect(() => {
    if (!active) {
      setAsking(false);
      return;
    }
    // Only while this listens does the window hand its close to the page.
    let mounted = true;
    let unlisten: UnlistenFn | undefined;
    // The question comes from the window, not from a click: one asked right after another dialog
    // closed must take its answer, which the closing dialog's shield would swallow.
    const ask = () => {
      liftClickShield();
      setAsking(true);
    };
    listen("window:close-requested", ask).then(
      (stop) => {
        if (mounted) unlisten = stop;
        else stop();
      },
      // Without the subscription the window closes as it always does.
      () => undefined,
    );
    return () => {
      mounted = false;
      unlisten?.();
    };
  }, [active]);

  if (!asking) return null;
  return (
    <ConfirmDialog
      icon={<AlertTriangle />}
      text={t("leaveInstall.warning")}
      confirmLabel={t("leaveInstall.closeAnyway")}
      onConfirm={() => void closeWindow().catch(() => setAsking(false))}
      onClose={() => setAsking(false)}
    />
  );
}
