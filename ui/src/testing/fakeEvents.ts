import type { installFakeIpc } from "./fakeIpc";

type FakeIpc = ReturnType<typeof installFakeIpc>;

/** The callback ids of every subscription to the event that is still registered. */
export function listeners(fake: FakeIpc, event: string): number[] {
  return fake.ipc.invoke.mock.calls
    .filter(([cmd, args]) => cmd === "plugin:event|listen" && (args as { event: string }).event === event)
    .map(([, args]) => (args as { handler: number }).handler)
    .filter((id) => fake.callbacks.has(id));
}

/** Delivers the event to its live subscribers as the native side does. */
export function emitEvent(fake: FakeIpc, event: string, payload: unknown) {
  for (const id of listeners(fake, event)) fake.emit(id, event, 1, payload);
}
