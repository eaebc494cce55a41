// Draws a part of the interface the way the page does: with the dictionaries, under a router,
// and with a probe that reports where the router is and how it got there.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { I18nextProvider } from "react-i18next";
import { MemoryRouter, useLocation, useNavigate, useNavigationType, type NavigateFunction } from "react-router";
import type { Language } from "../i18n";
import { createI18n } from "./i18n";

export interface RouterProbe {
  path: string;
  /** How the last move came: "PUSH" added a history entry, "REPLACE" replaced the current one. */
  action: string;
  /** Moves the router as a link in the page would. */
  navigate: NavigateFunction;
}

function Probe({ into }: { into: RouterProbe }) {
  into.path = useLocation().pathname;
  into.action = useNavigationType();
  into.navigate = useNavigate();
  return null;
}

export function renderApp(ui: ReactNode, { path = "/", language }: { path?: string; language?: Language } = {}) {
  const i18n = createI18n(language);
  const router = { path, action: "POP" } as RouterProbe;
  const result = render(
    <I18nextProvider i18n={i18n}>
      <MemoryRouter initialEntries={[path]}>
        {ui}
        <Probe into={router} />
      </MemoryRouter>
    </I18nextProvider>,
  );
  return { ...result, i18n, router };
}

/** A promise whose settling the test decides. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
