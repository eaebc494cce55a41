// The gateway's dashboard address carries its access token after "#token=". The token opens
// the gateway to whoever holds it, so the page hands the full address only to the opener and
// keeps the token out of everything it draws.

const TOKEN_MARK = "#token=";

/** The address as the screen shows it: up to, and not including, its first "?" or "#". */
export function shownAddress(url: string): string {
  const end = url.search(/[?#]/);
  return end === -1 ? url : url.slice(0, end);
}

/** The access token an address carries, or null when it carries none. */
export function tokenOf(url: string): string | null {
  const at = url.indexOf(TOKEN_MARK);
  if (at === -1) return null;
  const token = url.slice(at + TOKEN_MARK.length);
  return token === "" ? null : token;
}

/** What stands in for a token in a text from a command. */
export const TOKEN_MASK = "********";

/**
 * The shortest token masked, in UTF-8 bytes, as the program masks its own texts: a shorter one
 * would match letters of ordinary words and garble the text without hiding anything.
 */
export const SHORTEST_MASKED_TOKEN = 8;

/**
 * A command's text with every known token of SHORTEST_MASKED_TOKEN bytes or more masked: a
 * launch failure quotes the gateway's error log and the doctor's report, and either may quote the
 * gateway's settings.
 */
export function withoutTokens(text: string, tokens: Iterable<string>): string {
  let masked = text;
  for (const token of tokens) {
    if (new TextEncoder().encode(token).length < SHORTEST_MASKED_TOKEN) continue;
    masked = masked.split(token).join(TOKEN_MASK);
  }
  return masked;
}
