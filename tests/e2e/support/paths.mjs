import path from "node:path";

export const repoRoot = path.resolve(import.meta.dirname, "../../..");

/** The test build of the program; another build can be named for a one-off run. */
export const programPath = path.resolve(
  process.env.VELMARINX_BIN ?? path.join(repoRoot, "build", "bin", "velmarinx"),
);

/** The release program, which `scripts/test` builds before the suites run. */
export const releaseProgramPath = path.join(repoRoot, "build-release", "bin", "velmarinx");
