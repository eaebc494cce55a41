// The contact dialog: the maker's contact QR code over the whole window.
import { useTranslation } from "react-i18next";
import { ContactQr } from "./ContactQr";

export function ContactDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="layout__qr-overlay" onClick={onClose} data-testid="contact-overlay">
      <div className="layout__qr-modal" role="dialog" aria-modal="true" onClick={(event) => event.stopPropagation()}>
        <h3>{t("completion.contactTitle")}</h3>
        <p>{t("completion.contactDesc")}</p>
        <div className="layout__qr-img">
          <ContactQr size={200} />
        </div>
        <button type="button" className="layout__qr-close" onClick={onClose}>
          {t("common.close")}
        </button>
      </div>
    </div>
  );
}
