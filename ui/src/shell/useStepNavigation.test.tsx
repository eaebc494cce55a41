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
    { move: "goNext(1)", run: () => navigation.goNext(1), path: "/node-install" },
    { move: "goNext(5)", run: () => navigation.goNext(5), path: "/completion" },
    { move: "goPrev(4)", run: () => navigation.goPrev(4), path: "/velmarin-install" },
    { move: "goPrev(0)", run: () => navigation.goPrev(0), path: "/" },
  ])("$move goes to $path, adding a history entry", ({ run, path }) => {
    const { router } = renderApp(<Capture />, { path: "/api-config" });
    act(run);
    expect(router).toMatchObject({ path, action: "PUSH" });
  });

  it("hands out the six step paths in order", () => {
    renderApp(<Capture />);
    expect(navigation.STEP_ROUTES).toBe(STEP_ROUTES);
    expect(navigation.STEP_ROUTES).toEqual([
      "/",
      "/env-check",
      "/node-install",
      "/velmarin-install",
      "/api-config",
      "/completion",
    ]);
  });
});
