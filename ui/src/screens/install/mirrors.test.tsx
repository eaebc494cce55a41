import { describe, expect, it } from "vitest";
import { fastestUrl, latencyLabel, measureMirrors } from "./mirrors";
import { installFakeIpc } from "../../testing/fakeIpc";

const t = (key: string) => `<${key}>`;

describe("fastestUrl", () => {
  it.each([
    { label: "the lowest latency", results: [["a", 80], ["b", 40], ["c", 60]], fastest: "b" },
    { label: "a tie goes to the earlier mirror", results: [["a", 80], ["b", 40], ["c", 40]], fastest: "b" },
    { label: "0 ms is a measurement", results: [["a", 5], ["b", 0]], fastest: "b" },
    { label: "failed measurements are skipped", results: [["a", null], ["b", 300]], fastest: "b" },
    { label: "nothing measured", results: [["a", null], ["b", null]], fastest: undefined },
    { label: "no test yet", results: [], fastest: undefined },
  ] as const)("$label", ({ results, fastest }) => {
    expect(fastestUrl(new Map(results as unknown as [string, number | null][]))).toBe(fastest);
  });
});

describe("latencyLabel", () => {
  const results = new Map<string, number | null>([
    ["a", 0],
    ["b", 123],
    ["c", null],
  ]);
  it.each([
    ["a", "0ms"],
    ["b", "123ms"],
    ["c", "<velmarinInstall.timeout>"],
    ["d", "<mirror.untested>"],
  ])("%s reads %s", (url, label) => expect(latencyLabel(results, url, t)).toBe(label));

  it("reads untested before any test", () => expect(latencyLabel(new Map(), "a", t)).toBe("<mirror.untested>"));
});

describe("measureMirrors", () => {
  it("measures every mirror at once; a rejection is a failed measurement; a repeated URL shares one result", async () => {
    const { ipc } = installFakeIpc((_cmd, args) => {
      const url = (args as { url: string }).url;
      if (url.includes("down")) throw "error sending request";
      return url.length;
    });
    const mirrors = ["https://one/", "https://down/", "https://one/"].map((url) => ({ name: url, url, type: "npm" as const }));
    const results = await measureMirrors(mirrors);
    expect([...results]).toEqual([
      ["https://one/", 12],
      ["https://down/", null],
    ]);
    expect(ipc.invoke).toHaveBeenCalledTimes(3);
  });
});
