import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { liftClickShield } from "./screens/dashboard/doubleClick";

afterEach(() => {
  cleanup();
  liftClickShield();
  delete window.__VELMARINX_IPC__;
  window.localStorage.clear();
});
