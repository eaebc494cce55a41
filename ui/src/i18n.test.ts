import { describe, expect, it } from "vitest";
import { setLanguage, startI18n, storedLanguage, LANGUAGE_STORAGE_KEY } from "./i18n";
import { createI18n } from "./testing/i18n";
import zhCN from "./locales/zh-CN";
import enUS from "./locales/en-US";

function keysOf(tree: object, prefix = ""): string[] {
  return Object.entries(tree).flatMap(([name, value]) =>
    typeof value === "object" ? keysOf(value as object, `${prefix}${name}.`) : [`${prefix}${name}`],
  );
}

describe("interface language", () => {
  it.each([
    { label: "nothing stored", stored: null, expected: "zh-CN" },
    { label: "English stored", stored: "en-US", expected: "en-US" },
    { label: "Chinese stored", stored: "zh-CN", expected: "zh-CN" },
    { label: "a bare language code", stored: "en", expected: "zh-CN" },
    { label: "another case", stored: "EN-US", expected: "zh-CN" },
  ])("starts in $expected with $label", ({ stored, expected }) => {
    if (stored !== null) window.localStorage.setItem(LANGUAGE_STORAGE_KEY, stored);
    expect(storedLanguage()).toBe(expected);
    expect(createI18n().language).toBe(expected);
  });

  it("remembers a switch for the next start", async () => {
    const i18n = createI18n();
    await setLanguage(i18n, "en-US");
    expect(i18n.t("welcome.subtitle")).toBe("Velmarin One-Click Installer");
    expect(window.localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("en-US");
    expect(createI18n().t("welcome.subtitle")).toBe("Velmarin One-Click Installer");
  });

  it.each(["zh-CN", "en-US"] as const)("starts in %s with its dictionary alone and fetches the other on a switch", async (language) => {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
    const other = language === "zh-CN" ? "en-US" : "zh-CN";
    const i18n = await startI18n();
    expect(i18n.language).toBe(language);
    expect(i18n.hasResourceBundle(language, "translation")).toBe(true);
    expect(i18n.hasResourceBundle(other, "translation")).toBe(false);
    await setLanguage(i18n, other);
    expect(i18n.t("welcome.subtitle")).toBe(createI18n(other).t("welcome.subtitle"));
    expect(window.localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe(other);
  });

  it("falls back to Chinese, then to the key itself", () => {
    const i18n = createI18n("en-US");
    i18n.addResource("zh-CN", "translation", "only.zh", "仅中文");
    expect(i18n.t("only.zh")).toBe("仅中文");
    expect(i18n.t("https://mirror.example/npm/")).toBe("https://mirror.example/npm/");
  });

  it("inserts values unescaped", () => {
    const i18n = createI18n("en-US");
    i18n.addResource("en-US", "translation", "sample.text", "got {{value}}");
    expect(i18n.t("sample.text", { value: "<b>&" })).toBe("got <b>&");
  });

  it("has the same keys in the same order in both dictionaries", () => {
    expect(keysOf(enUS)).toEqual(keysOf(zhCN));
  });
});
