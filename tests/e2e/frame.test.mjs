import assert from "node:assert/strict";
import { test } from "node:test";
import { openApp, useDisplay } from "./support/fixture.mjs";
import { switchLanguage } from "./support/page.mjs";
import { createSandbox } from "./support/sandbox.mjs";
import { keepScreenshot, keepScreenshotInBothLanguages } from "./support/screenshots.mjs";

const display = useDisplay();

const STEPS = {
  "zh-CN": ["欢迎", "环境检测", "安装 Node.js", "安装 Velmarin", "API 配置", "完成"],
  "en-US": ["Welcome", "Env Check", "Install Node.js", "Install Velmarin", "API Config", "Complete"],
};

/** The texts the frame shows: the step names, the header's button texts, the welcome line. */
function frameTexts(session) {
  return session.execute(`
    const texts = (css) => [...document.querySelectorAll(css)].map((e) => e.textContent);
    return {
      steps: texts(".step-indicator__label"),
      active: texts(".step-indicator__label--active"),
      buttons: texts(".layout__action-btn"),
      subtitle: document.querySelector(".welcome-subtitle")?.textContent,
    };
  `);
}

/** Every box that scrolls or would need to: the document, and each element whose content overflows it. */
function overflowingBoxes(session) {
  return session.execute(`
    const found = [];
    const root = document.documentElement;
    if (root.scrollWidth > innerWidth || root.scrollHeight > innerHeight) found.push("document");
    for (const e of document.querySelectorAll("body *")) {
      const style = getComputedStyle(e);
      const scrolls = (overflow) => overflow === "auto" || overflow === "scroll";
      if ((scrolls(style.overflowY) && e.scrollHeight > e.clientHeight) ||
          (scrolls(style.overflowX) && e.scrollWidth > e.clientWidth)) {
        found.push(e.className || e.tagName);
      }
    }
    return found;
  `);
}

test("the frame shows in Chinese, switches to English, and keeps English after a restart", async (t) => {
  const sandbox = await createSandbox();
  const runs = [];
  try {
    const first = await openApp(t, display, { sandbox });
    runs.push(first);
    const { session } = first;
    await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");

    assert.deepEqual(await frameTexts(session), {
      steps: STEPS["zh-CN"],
      active: ["欢迎"],
      buttons: ["官网", "EN", ""],
      subtitle: "Velmarin 一键安装助手",
    });
    assert.equal(await session.execute("return document.querySelector('.layout__title').textContent"), "VelmarinX");
    // The logo is the embedded icon, loaded from the page's own origin.
    const logo = await session.execute(
      "const img = document.querySelector('.layout__logo'); return [img.complete, img.naturalWidth > 0, new URL(img.src).origin === location.origin];",
    );
    assert.deepEqual(logo, [true, true, true]);
    assert.deepEqual(await overflowingBoxes(session), []);
    await keepScreenshot(session, "welcome");

    await switchLanguage(session);
    await session.waitForText(".welcome-subtitle", "Velmarin One-Click Installer");
    assert.deepEqual(await frameTexts(session), {
      steps: STEPS["en-US"],
      active: ["Welcome"],
      buttons: ["Website", "中文", ""],
      subtitle: "Velmarin One-Click Installer",
    });
    assert.equal(await session.execute("return localStorage.getItem('app-language')"), "en-US");
    assert.deepEqual(await overflowingBoxes(session), []);
    await keepScreenshot(session, "welcome");
    await first.close();

    const second = await openApp(t, display, { sandbox });
    runs.push(second);
    await second.session.waitForText(".welcome-subtitle", "Velmarin One-Click Installer");
    assert.deepEqual((await frameTexts(second.session)).steps, STEPS["en-US"]);
  } finally {
    try {
      for (const run of runs) await run.close();
    } finally {
      await sandbox.remove();
    }
  }
});

test("the brand and the Website button open the maker's site in the browser", async (t) => {
  const { session, sandbox } = await openApp(t, display);
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");
  const home = await session.url();

  await (await session.findElement(".layout__brand")).click();
  await (await session.findElement(".layout__action-btn[title='官网']")).click();
  const opened = await session.waitFor(
    async () => {
      const urls = await sandbox.openedUrls();
      return urls.length === 2 ? urls : undefined;
    },
    { what: "both openings" },
  );
  assert.equal(opened[0], opened[1]);
  assert.match(opened[0], /^https:\/\/[^/]+\/$/);
  assert.equal(await session.url(), home);
});

test("the contact dialog shows the embedded QR code when the site's cannot be loaded", async (t) => {
  const { session } = await openApp(t, display);
  await session.waitForText(".welcome-subtitle", "Velmarin 一键安装助手");

  await (await session.findElement(".layout__action-btn[title='联系我们']")).click();
  // The sandbox sends every remote request to a closed port, so the site's image fails.
  const image = await session.waitFor(
    async () => {
      const state = await session.execute(
        "const img = document.querySelector('.layout__qr-img img'); return img && { src: img.getAttribute('src'), complete: img.complete, width: img.naturalWidth };",
      );
      return state && state.src.startsWith("/assets/") && state.complete ? state : undefined;
    },
    { what: "the embedded QR image" },
  );
  assert.match(image.src, /^\/assets\/qrcode-[\w-]+\.png$/);
  assert.ok(image.width > 0, "the embedded image decodes");
  await keepScreenshotInBothLanguages(session, "contact-dialog");

  await (await session.findElement(".layout__qr-close")).click();
  await session.waitFor(async () =>
    (await session.execute("return document.querySelector('.layout__qr-overlay') === null")) ? true : undefined,
  );
});
