import { describe, expect, it } from "vitest";
import { createI18n } from "../testing/i18n";
import { FIXED_TEXTS } from "../testing/fixedTexts";
import enUS from "./en-US";
import zhCN from "./zh-CN";

function keysOf(tree: object, prefix = ""): string[] {
  return Object.entries(tree).flatMap(([name, value]) =>
    typeof value === "object" ? keysOf(value as object, `${prefix}${name}.`) : [`${prefix}${name}`],
  );
}

function textOf(tree: object, key: string): unknown {
  return key.split(".").reduce<unknown>((node, part) => (node as Record<string, unknown>)?.[part], tree);
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{([^{}]*)\}\}/g)].map((match) => match[1]).sort();
}

const dictionaries = [
  ["zh-CN", zhCN],
  ["en-US", enUS],
] as const;

// The namespaces in dictionary order with their number of keys; appName is a text at the top.
const NAMESPACES: [string, number][] = [
  ["appName", 1],
  ["header", 1],
  ["lang", 2],
  ["steps", 6],
  ["mirror", 14],
  ["log", 1],
  ["progress", 3],
  ["btn", 4],
  ["welcome", 9],
  ["envCheck", 35],
  ["nodeInstall", 14],
  ["velmarinInstall", 15],
  ["leaveInstall", 1],
  ["apiConfig", 38],
  ["completion", 26],
  ["dashboard", 49],
  ["feishu", 13],
  ["update", 3],
  ["common", 11],
  ["errors", 8],
];

describe("the dictionaries", () => {
  it("have the same 254 keys in the same order", () => {
    expect(keysOf(zhCN)).toHaveLength(254);
    expect(keysOf(enUS)).toEqual(keysOf(zhCN));
  });

  it.each(dictionaries)("%s has its namespaces in order with their counts", (_language, dictionary) => {
    const counts = Object.entries(dictionary).map(([name, value]): [string, number] => [
      name,
      typeof value === "string" ? 1 : Object.keys(value).length,
    ]);
    expect(counts).toEqual(NAMESPACES);
    expect(typeof dictionary.appName).toBe("string");
  });

  it("hold the same placeholders for every key, written without blanks", () => {
    for (const key of keysOf(zhCN)) {
      const zh = textOf(zhCN, key) as string;
      const en = textOf(enUS, key) as string;
      expect(placeholders(en), key).toEqual(placeholders(zh));
      for (const name of placeholders(zh)) expect(name, key).toMatch(/^\w+$/);
    }
  });

  it("have a text for every key in both languages, with no markup", () => {
    for (const [language, dictionary] of dictionaries) {
      for (const key of keysOf(dictionary)) {
        const text = textOf(dictionary, key);
        expect(typeof text === "string" && text.trim() !== "", `${language} ${key}`).toBe(true);
        expect(text, `${language} ${key}`).not.toMatch(/<[a-z/]/i);
      }
    }
  });

  it.each(FIXED_TEXTS)("keep %s word for word", (key, zh, en) => {
    expect(textOf(zhCN, key)).toBe(zh);
    expect(textOf(enUS, key)).toBe(en);
  });
});

describe("lookups with values", () => {
  it.each([
    ["zh-CN", "dashboard.updateTo", { version: "2.0.1" }, "更新到 v2.0.1"],
    ["en-US", "dashboard.updateTo", { version: "2.0.1" }, "Update to v2.0.1"],
    ["en-US", "envCheck.statWarning", { count: 2 }, "2 warning"],
    ["zh-CN", "update.newVersion", { version: "1.4.0" }, "发现新版本 v1.4.0"],
    ["en-US", "nodeInstall.verifyFailed", { missing: "Node.js / npm" }, "Node.js / npm verification failed. Go back to retry or restart the app."],
    ["en-US", "completion.launchSuccess", { url: "http://127.0.0.1:18789/#token=a&b<c>" }, "Velmarin is running, browser opened http://127.0.0.1:18789/#token=a&b<c>"],
  ] as const)("%s %s", (language, key, values, expected) => {
    expect(createI18n(language).t(key, values)).toBe(expected);
  });

  it("shows a mirror name that is not a key unchanged", () => {
    expect(createI18n("en-US").t("https://registry.mirror.test/")).toBe("https://registry.mirror.test/");
    expect(createI18n("en-US").t("mirror.tsinghua")).toBe("Tsinghua University");
  });
});
