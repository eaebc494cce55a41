import { useCallback, useMemo } from "react";
import { useNavigate } from "react-router";
import { clampStep, STEP_ROUTES } from "../steps";

/**
 * The wizard screens' one way between steps: each move adds a history entry. The screens move
 * with `goToStep` and the step numbers they know; `goNext` and `goPrev` move one step from the
 * number given.
 */
export function useStepNavigation() {
  const navigate = useNavigate();
  const goToStep = useCallback(
    (step: number) => {
      void navigate(STEP_ROUTES[clampStep(step)]);
    },
    [navigate],
  );
  return useMemo(
    () => ({
      goToStep,
      goNext: (current: number) => goToStep(current + 1),
      goPrev: (current: number) => goToStep(current - 1),
      STEP_ROUTES,
    }),
    [goToStep],
  );
}
