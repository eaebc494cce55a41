// The page writes the gateway's address once more than the native side does (it shows the
// dashboard before a status read has named it): this holds the copy to the native port.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { GATEWAY_BASE_URL } from "./gateway";

const NATIVE_CONTEXT = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../../app/src/app/context.hpp");

describe("GATEWAY_BASE_URL", () => {
  it("is the IPv4 loopback address at the native side's gateway port", () => {
    const port = /kGatewayPort\s*=\s*(\d+)\s*;/.exec(readFileSync(NATIVE_CONTEXT, "utf8"))?.[1];
    expect(port).toBeDefined();
    expect(GATEWAY_BASE_URL).toBe(`http://127.0.0.1:${port}`);
  });
});
