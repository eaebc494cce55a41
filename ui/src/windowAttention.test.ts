import { afterEach, describe, expect, it, vi } from "vitest";
import { AWAY_ATTRIBUTE, watchWindowAttention } from "./windowAttention";

let stop = () => {};
afterEach(() => {
  stop();
  vi.restoreAllMocks();
});

function windowThat(state: { focused: boolean; visibility: DocumentVisibilityState }) {
  vi.spyOn(document, "hasFocus").mockImplementation(() => state.focused);
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => state.visibility);
  return state;
}

const away = () => document.documentElement.hasAttribute(AWAY_ATTRIBUTE);

describe("the window's attention", () => {
  it.each([
    { label: "focused and shown", focused: true, visibility: "visible" as const, away: false },
    { label: "shown but not focused", focused: false, visibility: "visible" as const, away: true },
    { label: "hidden (minimised)", focused: true, visibility: "hidden" as const, away: true },
  ])("marks the page away from the start when $label: $away", ({ focused, visibility, away: expected }) => {
    windowThat({ focused, visibility });
    stop = watchWindowAttention();
    expect(away()).toBe(expected);
  });

  it("follows focus and visibility, and the mark goes when the watch stops", () => {
    const state = windowThat({ focused: true, visibility: "visible" });
    stop = watchWindowAttention();
    const seen = [away()];
    const change = (next: Partial<typeof state>, event: () => void) => {
      Object.assign(state, next);
      event();
      seen.push(away());
    };
    change({ focused: false }, () => window.dispatchEvent(new FocusEvent("blur")));
    change({ focused: true }, () => window.dispatchEvent(new FocusEvent("focus")));
    change({ visibility: "hidden" }, () => document.dispatchEvent(new Event("visibilitychange")));
    change({ visibility: "visible" }, () => document.dispatchEvent(new Event("visibilitychange")));
    expect(seen).toEqual([false, true, false, true, false]);

    state.focused = false;
    window.dispatchEvent(new FocusEvent("blur"));
    stop();
    expect(away()).toBe(false);
  });
});
