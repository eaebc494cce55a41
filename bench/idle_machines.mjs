// The machines of the idle benchmark, borrowed from the end-to-end tests: each a throw-away home
// with a test profile (loopback addresses only; opened addresses are recorded, not handed to a
// browser) and the environment the program is started with.
import { createSandbox } from "../tests/e2e/support/sandbox.mjs";
import { sandboxWithVelmarin } from "../tests/e2e/support/fake_velmarin.mjs";

/** No Velmarin: the program opens on its welcome screen. */
export async function welcomeMachine() {
  const box = await createSandbox();
  return { env: box.env(), remove: () => box.remove() };
}

/** Velmarin installed (the tests' fake command line), its gateway on a free loopback port. */
export async function dashboardMachine() {
  const { box } = await sandboxWithVelmarin();
  return {
    env: box.env(),
    remove: async () => {
      await box.stopGateways();
      await box.remove();
    },
  };
}
