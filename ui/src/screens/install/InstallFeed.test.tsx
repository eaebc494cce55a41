import { render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { LogEntry } from "../../store/appStore";
import { LogBox, logEntry } from "./InstallFeed";

// Which elements were scrolled into sight; jsdom lays nothing out and scrolls nothing itself.
let revealed: string[] = [];
beforeEach(() => {
  revealed = [];
  Element.prototype.scrollIntoView = function (this: Element) {
    revealed.push(this.className);
  };
});
afterEach(() => {
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

const lines = (...texts: string[]): LogEntry[] => texts.map((text) => logEntry("info", text));

describe.each(["nodeinstall", "vlinstall"] as const)("the %s log box", (prefix) => {
  it("brings each line that comes in into sight, and leaves the column alone for lines it was drawn with", () => {
    const view = render(<LogBox prefix={prefix} logs={lines("visited before", "done")} />);
    expect(revealed).toEqual([]);

    view.rerender(<LogBox prefix={prefix} logs={lines("visited before", "done", "installing again")} />);
    view.rerender(<LogBox prefix={prefix} logs={lines("visited before", "done", "installing again", "npm ERR! 404")} />);
    expect(revealed).toEqual([`${prefix}-logs`, `${prefix}-logs`]);
  });
});
