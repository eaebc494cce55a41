import { describe, expect, it } from "vitest";
import { afterFirstColon, hasWarnings } from "./uninstallReport";

describe("an uninstall summary", () => {
  it.each([
    ["Nothing to uninstall.", false],
    ["Stopped gateway\nRemoved velmarin package", false],
    ["Removed folder Warnings: kept", false],
    ["Removed velmarin package\n\nWarnings:\nCould not remove ~/.velmarin", true],
    // Only warnings: no result line comes before the heading.
    ["\n\nWarnings:\nnpm not found, package left in place", true],
    ["Warnings:\nnpm not found", true],
  ])("%j has warnings: %s", (summary, expected) => {
    expect(hasWarnings(summary)).toBe(expected);
  });
});

describe("an uninstall error", () => {
  it.each([
    ["Failed to uninstall: npm: not found", "npm: not found"],
    ["uninstallNode: missing argument", "missing argument"],
    ["no separator", "no separator"],
    ["colon:without blank", "colon:without blank"],
    [": leading", "leading"],
  ])("%j shows %j", (error, shown) => {
    expect(afterFirstColon(error)).toBe(shown);
  });
});
