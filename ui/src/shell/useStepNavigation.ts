import { useCallback, useMemo } from "react";
import { useNavigate } from "react-router";
import { clampStep, STEP_ROUTES } from "../steps";

/** The wizard screens' one way between steps: each move adds a history entry. */
export function useStepNavigation() {
  const navigate = useNavigate();
  const goToStep = useCallback(
    (step: number) => {
      void navigate(STEP_ROUTES[clampStep(step)]);
    },
    [navigate],
  );
  return useMemo(() => ({ goToStep }), [goToStep]);
}
