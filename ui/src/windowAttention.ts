// The page's endless decorative animations (the welcome screen's floating logo and shimmering
// name, the calls to action's glow and sheen, the progress bars' sheen, the running dot) keep
// WebKit drawing frames for as long as they run. Drawn in software, as on a machine without a
// GPU (a virtual machine, a remote desktop), that costs a core or more even while nobody looks.
// The style sheets pause them through --decorative-motion while the root element carries the
// attribute below, set here while the window is hidden, minimised or not focused. Busy
// indicators (spinners, an indeterminate progress bar) are not decoration and keep moving.

/** The root element's attribute while the user is elsewhere. */
export const AWAY_ATTRIBUTE = "data-window-away";

/** Marks the root element while the window is hidden or unfocused; the returned call stops. */
export function watchWindowAttention(): () => void {
  const root = document.documentElement;
  const update = () => root.toggleAttribute(AWAY_ATTRIBUTE, document.visibilityState === "hidden" || !document.hasFocus());
  update();
  window.addEventListener("focus", update);
  window.addEventListener("blur", update);
  document.addEventListener("visibilitychange", update);
  return () => {
    window.removeEventListener("focus", update);
    window.removeEventListener("blur", update);
    document.removeEventListener("visibilitychange", update);
    root.removeAttribute(AWAY_ATTRIBUTE);
  };
}
