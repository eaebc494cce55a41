// The contact dialog: the maker site's current QR code, or the copy built into the program when
// the site's cannot be loaded.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import embeddedQr from "../../generated/qrcode.png";
import { REMOTE_QR_URL } from "../site";

export function ContactDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const [source, setSource] = useState(REMOTE_QR_URL);

  return (
    <div className="layout__qr-overlay" onClick={onClose} data-testid="contact-overlay">
      <div className="layout__qr-modal" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <h3>{t("completion.contactTitle")}</h3>
        <p>{t("completion.contactDesc")}</p>
        <div className="layout__qr-img">
          <img
            src={source}
            width={200}
            height={200}
            alt="Contact QR"
            // Once: should the embedded copy fail too, there is nothing better to switch to.
            onError={() => setSource(embeddedQr)}
          />
        </div>
        <button type="button" className="layout__qr-close" onClick={onClose}>
          {t("common.close")}
        </button>
      </div>
    </div>
  );
}
