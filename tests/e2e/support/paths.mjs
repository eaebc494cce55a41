import path from "node:path";

export const repoRoot = path.resolve(import.meta.dirname, "../../..");

/** The test build of the program; another build can be named for a one-off run. */
export const programPath = path.resolve(
  process.env.VELMARINX_BIN ?? path.join(repoRoot, "build", "bin", "velmarinx"),
);
