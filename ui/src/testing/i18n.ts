// The interface's texts for tests: both dictionaries at hand at once, so a test draws in either
// language without waiting (the page itself fetches only the language it shows).
import type { i18n } from "i18next";
import { createI18nWith, storedLanguage, type Language } from "../i18n";
import enUS from "../locales/en-US";
import zhCN from "../locales/zh-CN";

export function createI18n(language: Language = storedLanguage()): i18n {
  return createI18nWith(language, { "zh-CN": zhCN, "en-US": enUS });
}
