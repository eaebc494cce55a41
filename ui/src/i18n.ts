import i18next, { type i18n } from "i18next";
import { initReactI18next } from "react-i18next";
import type zhCN from "./locales/zh-CN";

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

export type Dictionary = typeof zhCN;

/**
 * A language's dictionary, fetched when first asked for: the page starts with only the language
 * it shows, and the other one comes with a switch to it.
 */
export function loadDictionary(language: Language): Promise<Dictionary> {
  const load = language === "en-US" ? import("./locales/en-US") : import("./locales/zh-CN");
  return load.then((module) => module.default);
}

/** The page's instance: the remembered language with its dictionary, ready to draw. */
export async function startI18n(language: Language = storedLanguage()): Promise<i18n> {
  return createI18nWith(language, { [language]: await loadDictionary(language) });
}

/** A separate instance per call keeps tests independent; the page makes exactly one. */
export function createI18nWith(language: Language, dictionaries: Partial<Record<Language, Dictionary>>): i18n {
  const instance = i18next.createInstance();
  const resources = Object.fromEntries(
    Object.entries(dictionaries).map(([name, dictionary]) => [name, { translation: dictionary }]),
  );
  void instance.use(initReactI18next).init({
    // i18next keeps and mutates the objects it is given; copies keep the dictionaries constant.
    resources: structuredClone(resources),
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
  if (!instance.hasResourceBundle(language, "translation"))
    instance.addResourceBundle(language, "translation", structuredClone(await loadDictionary(language)));
  await instance.changeLanguage(language);
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Not remembering is harmless: the next start falls back to the default.
  }
}
