// The page's only way to the native side. The framework injects `window.__VELMARINX_IPC__`
// before any page script runs; everything else in the interface goes through this module.
// The program's own commands and events are typed by the maps in ./commands; the framework's
// own commands ("plugin:...") are reached only through the helpers below.

import type { CommandName, Commands, EventName, Events } from "./commands";

export interface EventMessage<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;

interface NativeIpc {
  invoke(cmd: string, args?: object): Promise<unknown>;
  registerCallback(fn: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, message: unknown): void;
}

declare global {
  interface Window {
    __VELMARINX_IPC__?: NativeIpc;
  }
}

function ipc(): NativeIpc {
  const channel = window.__VELMARINX_IPC__;
  if (!channel) {
    throw "The command channel is not available";
  }
  return channel;
}

/**
 * A command that takes no arguments is called with none; any other with its whole object. The
 * check runs per name, so a misspelt name is reported as such rather than as a count mismatch.
 */
type InvokeArguments<C extends CommandName> = C extends CommandName
  ? keyof Commands[C]["args"] extends never
    ? []
    : [args: Commands[C]["args"]]
  : never;

/** Calls a command; resolves with its value, rejects with its error text (a plain string). */
export async function invoke<C extends CommandName>(
  name: C,
  ...args: InvokeArguments<C>
): Promise<Commands[C]["result"]> {
  return (await ipc().invoke(name, args[0])) as Commands[C]["result"];
}

/** Calls one of the framework's own commands, whose names the command maps do not hold. */
async function invokeFramework<T>(name: `plugin:${string}`, args?: object): Promise<T> {
  return (await ipc().invoke(name, args)) as T;
}

/**
 * Subscribes to an application event. The returned function ends the subscription: the
 * handler stops at once, and the native listener is removed in the background.
 */
export async function listen<E extends EventName>(
  event: E,
  handler: (message: EventMessage<Events[E]>) => void,
): Promise<UnlistenFn> {
  const channel = ipc();
  const callbackId = channel.registerCallback((message) => handler(message as EventMessage<Events[E]>));
  let eventId: number;
  try {
    eventId = (await channel.invoke("plugin:event|listen", {
      event,
      target: { kind: "Any" },
      handler: callbackId,
    })) as number;
  } catch (error) {
    channel.unregisterCallback(callbackId);
    throw error;
  }

  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    channel.unregisterCallback(callbackId);
    channel.invoke("plugin:event|unlisten", { event, eventId }).catch((error: unknown) => {
      console.warn("[bridge] unlisten failed:", error);
    });
  };
}

/** The application's version text, as the framework answers it. */
export function appVersion(): Promise<string> {
  return invokeFramework<string>("plugin:app|version");
}

/** Opens an address in the system browser; the framework refuses schemes outside its scope. */
export function openUrl(url: string): Promise<void> {
  return invokeFramework<void>("plugin:opener|open_url", { url });
}
