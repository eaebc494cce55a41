// While an install runs, closing the window asks first: the install would be left half-done,
// which the next start then returns to.
import { AlertTriangle } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { closeWindow, listen, type UnlistenFn } from "../../bridge";
import { ConfirmDialog } from "../dashboard/ConfirmDialog";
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
    listen("window:close-requested", () => setAsking(true)).then(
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
