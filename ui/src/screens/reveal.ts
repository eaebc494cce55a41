// Bringing into sight what a screen adds below the visible part of its scrolling column: a
// result or a new log line drawn there would otherwise go unseen in a small window.

/** Scrolls the element's columns just enough to show it whole, where it is not already. */
export function reveal(element: Element | null | undefined, behavior: ScrollBehavior = "smooth") {
  element?.scrollIntoView?.({ block: "nearest", behavior });
}

/** A ref for an element that shows a result: it is brought into sight when it is drawn. */
export function revealWhenDrawn(element: HTMLElement | null) {
  reveal(element);
}
