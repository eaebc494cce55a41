// Which animations of the style sheets run without end, and whether each pauses with the
// window's attention: a decorative one must, a busy indicator must not.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";
import { addStyleSheets } from "../testing/styleSheets";
import { AWAY_ATTRIBUTE } from "../windowAttention";

const STYLES = path.dirname(fileURLToPath(import.meta.url));
const SHEETS = readdirSync(STYLES).filter((name) => name.endsWith(".css"));

/** Spinners and an indeterminate progress bar: they tell that work is going on. */
const BUSY_INDICATORS = ["spin", "progress-slide", "vl-progress-slide"];

/** Every rule with an endless animation: its sheet, selector, animation name and declarations. */
function endlessAnimations() {
  return SHEETS.flatMap((sheet) => {
    const text = readFileSync(path.join(STYLES, sheet), "utf8").replace(/\/\*[\s\S]*?\*\//g, "");
    return [...text.matchAll(/([^{}]+)\{([^{}]*)\}/g)]
      .map(([, selector, body]) => ({ sheet, selector: selector.trim(), body, animation: /(?:^|;)\s*animation:\s*([^;]+)/.exec(body)?.[1] }))
      .filter((rule) => rule.animation?.includes("infinite"))
      .map(({ sheet, selector, body, animation }) => ({
        where: `${sheet} ${selector}`,
        name: animation!.trim().split(/\s+/)[0],
        pausable: /animation-play-state:\s*var\(--decorative-motion\)/.test(body),
      }));
  });
}

let removeSheets = () => {};
afterEach(() => {
  removeSheets();
  document.documentElement.removeAttribute(AWAY_ATTRIBUTE);
});

describe("endless animations", () => {
  const all = endlessAnimations();

  it("are found in the sheets, the welcome screen's among them", () => {
    expect(all.map(({ name }) => name)).toEqual(expect.arrayContaining(["float", "textShimmer", "btnGlow", "btnSheen", "spin"]));
  });

  it.each(all)("$where ($name) pauses with the window unless it shows work going on", ({ name, pausable }) => {
    expect(pausable).toBe(!BUSY_INDICATORS.includes(name));
  });

  it("pause while the window is away and run while it is in use", () => {
    removeSheets = addStyleSheets("base.css");
    const motion = () => getComputedStyle(document.documentElement).getPropertyValue("--decorative-motion").trim();
    const seen = [motion()];
    document.documentElement.setAttribute(AWAY_ATTRIBUTE, "");
    seen.push(motion());
    expect(seen).toEqual(["running", "paused"]);
  });

  it("stand still for a user who asks for less motion", () => {
    const base = readFileSync(path.join(STYLES, "base.css"), "utf8");
    const reduced = /@media \(prefers-reduced-motion: reduce\) \{([^@]*?)\n\}/.exec(base)?.[1] ?? "";
    expect(reduced).toMatch(/:root \{\s*--decorative-motion: paused;\s*\}/);
  });
});
