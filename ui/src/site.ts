// The maker's web site, whose origin is a build setting shared with the native program's page
// policy (which admits the site for images) and its version check.

export const SITE_ORIGIN: string = import.meta.env.VITE_SITE_ORIGIN;

/** The site's home page, opened by the header's brand and Website button. */
export const SITE_HOME_URL = `${SITE_ORIGIN}/`;

/** The contact QR image the site serves; the embedded copy stands in when it cannot be loaded. */
export const REMOTE_QR_URL = `${SITE_ORIGIN}/qrcode.png`;

/** The maker's tips page, opened from the completion screen and by the dashboard's tutorial button. */
export const SITE_TIPS_URL = `${SITE_ORIGIN}/tips.html`;
