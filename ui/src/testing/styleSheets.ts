// The page's own style sheets in the test document, so that a test reads what the window
// computes for an element from its rules (jsdom applies the cascade; it lays nothing out). The
// sheets are read as files: the test runner hands style imports over empty.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const STYLES = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "styles");

/** Adds the named sheets of src/styles (e.g. "gateway.css"); the returned call removes them. */
export function addStyleSheets(...names: string[]): () => void {
  const added = names.map((name) => {
    const style = document.createElement("style");
    style.textContent = readFileSync(path.join(STYLES, name), "utf8");
    document.head.append(style);
    return style;
  });
  return () => added.forEach((style) => style.remove());
}
