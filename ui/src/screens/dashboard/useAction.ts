// One dashboard action's run: idle, then busy while its command is out, then its outcome and
// the text shown with it. An action that is busy cannot be started again, even by a second
// click that lands before the button is drawn disabled.
import { useCallback, useRef, useState } from "react";
import { errorText } from "../errorText";

export type Phase = "idle" | "busy" | "success" | "warning" | "error";

/**
 * What an action shows with its outcome: a text of the native side, shown as it came, or a
 * dictionary key, looked up when drawn so that a switch of language reaches it too.
 */
export type Message = { text: string } | { key: string; values?: Record<string, string> };

export interface Outcome {
  phase: "success" | "warning" | "error";
  /** Null shows nothing. */
  message: Message | null;
}

export interface Action {
  phase: Phase;
  message: Message | null;
  busy: boolean;
  /**
   * Starts the command unless it is already out. The outcome of the reply comes from
   * `onValue`, that of a rejection from `onError` (by default: an error with its text).
   */
  run<T>(call: () => Promise<T>, onValue: (value: T) => Outcome, onError?: (error: string) => Outcome): void;
}

const shownWhole = (error: string): Outcome => ({ phase: "error", message: { text: error } });

export function useAction(): Action {
  const [state, setState] = useState<{ phase: Phase; message: Message | null }>({ phase: "idle", message: null });
  const running = useRef(false);

  const run = useCallback<Action["run"]>((call, onValue, onError = shownWhole) => {
    if (running.current) return;
    running.current = true;
    setState({ phase: "busy", message: null });
    call().then(
      (value) => {
        running.current = false;
        setState(onValue(value));
      },
      (error: unknown) => {
        running.current = false;
        setState(onError(errorText(error)));
      },
    );
  }, []);

  return { ...state, busy: state.phase === "busy", run };
}
