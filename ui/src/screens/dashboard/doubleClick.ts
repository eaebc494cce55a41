// A double click is one request. A control that acts on the first click and then goes away
// (a dialog's button) would hand the second click to whatever it uncovered, and a control that
// stays (Open WebUI) would act twice.
import { useRef } from "react";

/** Longer than the double-click time of the desktops' default settings (400 to 500 ms). */
export const DOUBLE_CLICK_MS = 800;

const POINTER_EVENTS = [
  "pointerdown",
  "pointerup",
  "mousedown",
  "mouseup",
  "click",
  "dblclick",
  "auxclick",
  "contextmenu",
] as const;

function swallow(event: Event) {
  event.stopImmediatePropagation();
  event.preventDefault();
}

let shieldTimer: ReturnType<typeof setTimeout> | undefined;

/** Lets clicks through again at once; a test ends a shield its fake clock will never end. */
export function liftClickShield() {
  clearTimeout(shieldTimer);
  shieldTimer = undefined;
  for (const type of POINTER_EVENTS) window.removeEventListener(type, swallow, true);
}

/**
 * Keeps every click off the page for DOUBLE_CLICK_MS. Called as a dialog closes, so that the
 * rest of a double click reaches neither the page beneath nor the screen a confirmation leads to.
 * The listeners sit on the window's capture phase, before anything of the page sees the event.
 */
export function shieldClicks() {
  liftClickShield();
  for (const type of POINTER_EVENTS) window.addEventListener(type, swallow, true);
  shieldTimer = setTimeout(liftClickShield, DOUBLE_CLICK_MS);
}

/** `action`, run at most once per DOUBLE_CLICK_MS however many clicks ask for it. */
export function useOncePerDoubleClick(action: () => void): () => void {
  const lately = useRef(false);
  return () => {
    if (lately.current) return;
    lately.current = true;
    setTimeout(() => (lately.current = false), DOUBLE_CLICK_MS);
    action();
  };
}
