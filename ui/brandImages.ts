// Images the interface imports that are made or taken from elsewhere at build time, written into
// ui/generated/ before any module is resolved:
// - qrcode.png: a QR code of the maker site's contact page, so the contact dialog has a working
//   code to show when the site's own copy cannot be loaded;
// - app-icon.png: the application icon, taken from the native program's icon set so that the
//   window and the page show the same artwork.
// A file is only rewritten when its bytes change, so that the native build, which watches its
// sources by time stamp, does not rebuild the front end for nothing.
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import QRCode from "qrcode";
import type { Plugin } from "vite";

export const GENERATED_DIR = fileURLToPath(new URL("./generated/", import.meta.url));
const APP_ICON_SOURCE = fileURLToPath(new URL("../app/icons/128x128@2x.png", import.meta.url));

/** The maker site's page that the embedded QR code leads to. */
export function contactPageUrl(siteOrigin: string): string {
  return `${siteOrigin}/contact.html`;
}

async function writeIfChanged(path: string, bytes: Buffer): Promise<void> {
  const current = await readFile(path).catch(() => null);
  if (current === null || !current.equals(bytes)) await writeFile(path, bytes);
}

export function brandImages(siteOrigin: string): Plugin {
  let appIcon: Buffer | undefined;
  return {
    name: "velmarinx-brand-images",
    async configResolved() {
      await mkdir(GENERATED_DIR, { recursive: true });
      // Error correction M and a quiet zone of four modules: what phone cameras read reliably.
      const qr = await QRCode.toBuffer(contactPageUrl(siteOrigin), {
        type: "png",
        errorCorrectionLevel: "M",
        margin: 4,
        width: 400,
        color: { dark: "#000000ff", light: "#ffffffff" },
      });
      await writeIfChanged(`${GENERATED_DIR}qrcode.png`, qr);
      appIcon = await readFile(APP_ICON_SOURCE);
      await writeIfChanged(`${GENERATED_DIR}app-icon.png`, appIcon);
    },
    // The icon also stands at the root of the output, where nothing refers to it: a stable
    // address for whoever needs the logo without knowing the build's file names.
    generateBundle() {
      if (appIcon) this.emitFile({ type: "asset", fileName: "app-icon.png", source: appIcon });
    },
  };
}
