// The notice of a newer version of this program, under the header.
import { Download, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge";
import type { AppUpdateInfo } from "../commands";

interface UpdateBannerProps {
  updateInfo: AppUpdateInfo;
  onDismiss: () => void;
}

export function UpdateBanner({ updateInfo, onDismiss }: UpdateBannerProps) {
  const { t } = useTranslation();

  // Only the native opener may open the address: it takes http and https alone and hands them
  // to the system browser. The page never opens an address itself, so a download address of
  // another kind goes nowhere.
  const download = () => {
    invoke("open_url", { url: updateInfo.download_url }).catch((error: unknown) => {
      console.warn("[UpdateBanner] open_url failed:", error);
    });
  };

  return (
    <div className="update-banner" role="status">
      <div className="update-banner__content">
        <Download size={16} className="update-banner__icon" />
        <span className="update-banner__text">
          {t("update.newVersion", { version: updateInfo.latest_version })}
          {updateInfo.release_notes !== "" && (
            <span className="update-banner__notes"> — {updateInfo.release_notes}</span>
          )}
        </span>
      </div>
      <div className="update-banner__actions">
        <button type="button" className="update-banner__download-btn" onClick={download}>
          {t("update.download")}
        </button>
        <button type="button" className="update-banner__dismiss-btn" aria-label={t("common.close")} onClick={onDismiss}>
          <X size={14} />
        </button>
      </div>
    </div>
  );
}
