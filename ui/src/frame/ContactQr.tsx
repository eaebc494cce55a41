// The maker's contact QR code: the site's current image, or the copy built into the program when
// the site's cannot be loaded. Shown by the contact dialog and the completion screen.
import { useState } from "react";
import embeddedQr from "../../generated/qrcode.png";
import { REMOTE_QR_URL } from "../site";

// One image wherever it shows, under the name its screens give it.
const ALT = "WeChat QR";

export function ContactQr({ size }: { size: number }) {
  const [source, setSource] = useState(REMOTE_QR_URL);
  return (
    <img
      src={source}
      width={size}
      height={size}
      alt={ALT}
      // Once: should the embedded copy fail too, there is nothing better to switch to.
      onError={() => setSource(embeddedQr)}
    />
  );
}
