import { describe, expect, it } from "vitest";
import { TOKEN_MASK, withoutTokens } from "./gatewayAddress";

describe("withoutTokens", () => {
  it.each([
    ["a token of 8 bytes or more", "Doctor report: token tok-1234 refused", ["tok-1234"], `Doctor report: token ${TOKEN_MASK} refused`],
    ["every occurrence of each", "x abcdefgh y 12345678 abcdefgh", ["abcdefgh", "12345678"], `x ${TOKEN_MASK} y ${TOKEN_MASK} ${TOKEN_MASK}`],
    // Shorter ones match letters of ordinary words: masking them garbles the text.
    ["a one-letter token", "Doctor report", ["t"], "Doctor report"],
    ["a token of 7 bytes", "a tok-123 b", ["tok-123"], "a tok-123 b"],
    // Counted in UTF-8 bytes, as the program counts: three characters of three bytes each.
    ["a token of 9 bytes in 3 characters", "密钥是中文令牌", ["中文令"], `密钥是${TOKEN_MASK}牌`],
    ["no token", "text", [], "text"],
  ])("%s", (_label, text, tokens, expected) => {
    expect(withoutTokens(text, tokens)).toBe(expected);
  });
});
