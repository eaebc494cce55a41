import i18next, { type i18n } from "i18next";
import { initReactI18next } from "react-i18next";
import zhCN from "./locales/zh-CN";
import enUS from "./locales/en-US";

export const LANGUAGES = ["zh-CN", "en-US"] as const;
export type Language = (typeof LANGUAGES)[number];

export const DEFAULT_LANGUAGE: Language = "zh-CN";
export const LANGUAGE_STORAGE_KEY = "app-language";

function isLanguage(value: unknown): value is Language {
  return LANGUAGES.includes(value as Language);
}

/** The remembered language when it is exactly one of ours; Chinese otherwise. */
export function storedLanguage(): Language {
  try {
    const value = window.localStorage.getItem(LANGUAGE_STORAGE_KEY);
    return isLanguage(value) ? value : DEFAULT_LANGUAGE;
  } catch {
    // Storage can be unreadable (disabled or broken); the interface still starts.
    return DEFAULT_LANGUAGE;
  }
}

/** A separate instance per call keeps tests independent; the page makes exactly one. */
export function createI18n(language: Language = storedLanguage()): i18n {
  const instance = i18next.createInstance();
  void instance.use(initReactI18next).init({
    // i18next keeps and mutates the objects it is given; copies keep the dictionaries constant.
    resources: structuredClone({
      "zh-CN": { translation: zhCN },
      "en-US": { translation: enUS },
    }),
    lng: language,
    fallbackLng: DEFAULT_LANGUAGE,
    keySeparator: ".",
    nsSeparator: false,
    // Texts go into the page as text nodes, never as markup, so escaping would only show entities.
    interpolation: { escapeValue: false },
    initAsync: false,
  });
  return instance;
}

/** Switches the interface language and remembers it for the next start. */
export async function setLanguage(instance: i18n, language: Language): Promise<void> {
  await instance.changeLanguage(language);
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Not remembering is harmless: the next start falls back to the default.
  }
}
