import { act } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderApp } from "../testing/renderApp";
import { STEP_ROUTES } from "../steps";
import { useStepNavigation } from "./useStepNavigation";

let navigation: ReturnType<typeof useStepNavigation>;
function Capture() {
  navigation = useStepNavigation();
  return null;
}

describe("useStepNavigation", () => {
  it.each([
    { move: "goToStep(3)", run: () => navigation.goToStep(3), path: "/velmarin-install" },
    { move: "goToStep(7)", run: () => navigation.goToStep(7), path: "/completion" },
    { move: "goToStep(-1)", run: () => navigation.goToStep(-1), path: "/" },
    { move: "goToStep(0)", run: () => navigation.goToStep(0), path: "/" },
  ])("$move goes to $path, adding a history entry", ({ run, path }) => {
    const { router } = renderApp(<Capture />, { path: "/api-config" });
    act(run);
    expect(router).toMatchObject({ path, action: "PUSH" });
  });

  it("knows the six step paths in order", () => {
    expect(STEP_ROUTES).toEqual([
      "/",
      "/env-check",
      "/node-install",
      "/velmarin-install",
      "/api-config",
      "/completion",
    ]);
  });
});
