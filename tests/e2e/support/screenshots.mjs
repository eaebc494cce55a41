// Pictures of the window for the documentation: kept only where VELMARINX_E2E_SCREENSHOTS names a
// folder, each named after its screen and the language it shows (`welcome.en-US.png`), so a re-run
// replaces the same files.
import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { LANGUAGE_BUTTON } from "./page.mjs";

// The window's own size: every picture is of the whole window, nothing scaled.
const WINDOW = [800, 600];

/** The language the page shows, read from its language button, which offers the other one. */
async function pageLanguage(session) {
  const label = await session.execute(`return document.querySelector(${JSON.stringify(LANGUAGE_BUTTON)})?.textContent`);
  if (label === "EN") return "zh-CN";
  if (label === "中文") return "en-US";
  throw new Error(`no language button on the page (found ${JSON.stringify(label)})`);
}

/**
 * Switches the page to its other language and waits until the new texts are drawn. The click goes
 * through the page, so an open dialog over the header does not stop it.
 */
async function switchLanguageAndSettle(session) {
  const from = await pageLanguage(session);
  await session.execute(`document.querySelector(${JSON.stringify(LANGUAGE_BUTTON)}).click()`);
  const to = await session.waitFor(async () => {
    const now = await pageLanguage(session);
    return now !== from ? now : undefined;
  }, { what: "the other language" });
  await settle();
  return to;
}

// Lets the texts and the rows' short entrance animations finish before a picture.
const settle = () => new Promise((resolve) => setTimeout(resolve, 400));

/** Keeps a picture of the window as `<screen>.<language>.png`, the language read from the page. */
export async function keepScreenshot(session, screen) {
  const png = await session.screenshot();
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], WINDOW, "the picture is of the whole window");
  const folder = process.env.VELMARINX_E2E_SCREENSHOTS;
  if (!folder) return;
  await mkdir(folder, { recursive: true });
  await writeFile(path.join(folder, `${screen}.${await pageLanguage(session)}.png`), png);
}

/**
 * Keeps a picture of the screen in both languages and leaves the page in the language it had, so
 * the test goes on as before. `ready(language)` waits for the screen's own texts where the
 * language button alone does not show they are drawn.
 */
export async function keepScreenshotInBothLanguages(session, screen, ready = async () => {}) {
  await keepScreenshot(session, screen);
  const other = await switchLanguageAndSettle(session);
  await ready(other);
  await keepScreenshot(session, screen);
  const back = await switchLanguageAndSettle(session);
  await ready(back);
}
