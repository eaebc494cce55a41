// Small reads and moves on the page that the wizard and dashboard flows share.

/** The text of every element that `css` matches, in document order. */
export const texts = (session, css) =>
  session.execute(`return [...document.querySelectorAll(${JSON.stringify(css)})].map((e) => e.textContent);`);

/** Clicks the first element that `css` matches. */
export async function click(session, css) {
  await (await session.findElement(css)).click();
}

/** Clicks the element that `css` matches whose text is `label`. */
export async function clickLabelled(session, css, label) {
  const buttons = await session.findElements(css);
  for (const button of buttons) {
    if ((await button.text()) === label) return button.click();
  }
  throw new Error(`no ${css} labelled ${label}`);
}

/** Waits until the button that `css` matches is enabled and reads `label`. */
export function waitForPrimary(session, css, label, { timeoutMs = 60000 } = {}) {
  return session.waitFor(
    async () => {
      const [text, disabled] = await session.execute(
        `const b = document.querySelector(${JSON.stringify(css)}); return b ? [b.textContent, b.disabled] : [null, true];`,
      );
      return text === label && !disabled ? true : undefined;
    },
    { what: `${css} enabled as ${label}`, timeoutMs },
  );
}

/** Waits until the page's route is `pathname`. */
export function waitForRoute(session, pathname, { timeoutMs } = {}) {
  return session.waitFor(async () => (new URL(await session.url()).pathname === pathname ? true : undefined), {
    what: `the route ${pathname}`,
    timeoutMs,
  });
}

/** Moves the page's router as the browser's history would, without a click on the wizard. */
export async function goTo(session, pathname) {
  await session.execute(
    `history.pushState({}, "", ${JSON.stringify(pathname)}); dispatchEvent(new PopStateEvent("popstate"));`,
  );
}

/** The language switch in the frame's header. */
export const LANGUAGE_BUTTON = ".layout__action-btn[title='Switch language']";

/** Clicks the language switch. */
export const switchLanguage = (session) => click(session, LANGUAGE_BUTTON);

/**
 * Waits until the end of the last element that `css` matches is in sight: its bottom edge, and
 * the line above it, inside the window and inside every scrolling box around it (an element may
 * be taller than those). A smooth scroll gets the few moments it takes.
 */
export function waitUntilInSight(session, css, { timeoutMs = 5000 } = {}) {
  return session.waitFor(
    async () =>
      (await session.execute(
        `const element = [...document.querySelectorAll(arguments[0])].at(-1);
         if (!element) return false;
         const box = element.getBoundingClientRect();
         const endTop = box.bottom - Math.min(box.height, 16);
         if (endTop < 0 || box.bottom > innerHeight) return false;
         for (let around = element.parentElement; around; around = around.parentElement) {
           if (!/auto|scroll|hidden/.test(getComputedStyle(around).overflowY)) continue;
           const frame = around.getBoundingClientRect();
           if (endTop < frame.top - 1 || box.bottom > frame.bottom + 1) return false;
         }
         return true;`,
        css,
      ))
        ? true
        : undefined,
    { what: `${css} in sight`, timeoutMs },
  );
}
