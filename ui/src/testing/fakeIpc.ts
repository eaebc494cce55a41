import { vi } from "vitest";

type Handler = (cmd: string, args?: object) => unknown;

/**
 * A stand-in for the channel the framework injects: commands are answered by `answer`
 * (a throw becomes the rejection, like the native side's error text), and `emit` delivers an
 * event to a registered callback the way native code does, through runCallback.
 */
export function installFakeIpc(answer: Handler) {
  const callbacks = new Map<number, (message: unknown) => void>();
  let nextCallback = 1;
  const ipc = {
    invoke: vi.fn(async (cmd: string, args?: object) => answer(cmd, args)),
    registerCallback: vi.fn((fn: (message: unknown) => void) => {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    }),
    unregisterCallback: vi.fn((id: number) => {
      callbacks.delete(id);
    }),
    runCallback: (id: number, message: unknown) => callbacks.get(id)?.(message),
  };
  window.__VELMARINX_IPC__ = ipc;
  return {
    ipc,
    callbacks,
    emit(callbackId: number, event: string, id: number, payload: unknown) {
      ipc.runCallback(callbackId, { event, id, payload });
    },
  };
}
