import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { I18nextProvider } from "react-i18next";
// The theme first: the screens' sheets build on its tokens and base rules.
import "./styles/base.css";
import { App } from "./App";
import { startI18n } from "./i18n";
import { watchWindowAttention } from "./windowAttention";

watchWindowAttention();

// Only the shown language's dictionary is fetched before the first drawing; the other comes
// with a switch of language.
void startI18n().then((i18n) => {
  // The page's language picks the right glyph forms when a font covers several CJK languages.
  const markLanguage = (language: string) => document.documentElement.setAttribute("lang", language);
  markLanguage(i18n.language);
  i18n.on("languageChanged", markLanguage);

  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <I18nextProvider i18n={i18n}>
        <App />
      </I18nextProvider>
    </StrictMode>,
  );
});
