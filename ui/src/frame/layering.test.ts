// The line between frame/ and shell/: frame/ is the window's chrome (sidebar, steps, banner,
// contact dialog) and draws only what it is handed; shell/ decides what that is (route, start-up
// reads, navigation) and puts the chrome and the screens together. The arrow goes one way, so
// either side can change without a circle: shared data such as the step list lives above both.
import { describe, expect, it } from "vitest";

const sources = import.meta.glob<string>("./*.{ts,tsx}", { query: "?raw", import: "default", eager: true });

describe("frame/", () => {
  it.each(Object.keys(sources).filter((file) => !file.includes(".test.")))("%s imports nothing from shell/ or screens/", (file) => {
    const imported = [...sources[file].matchAll(/from\s+"([^"]+)"/g)].map((match) => match[1]);
    expect(imported.filter((path) => /^\.\.\/(shell|screens)\//.test(path))).toEqual([]);
  });
});
