#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/secret_masks.hpp"

namespace velmarinx {
namespace {

TEST(SecretMasks, MaskEveryOccurrenceOfATokenOf8BytesOrMore) {
    const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases = {
        {"a tok-1234 b tok-1234", "tok-1234", "a ******** b ********"},
        {"a tok", std::nullopt, "a tok"},
        // A shorter token matches letters of ordinary words: masking it would garble the report
        // ("V********lmarin") without hiding anything.
        {"Velmarin gateway", "e", "Velmarin gateway"},
        {"a tok-123 b", "tok-123", "a tok-123 b"},
        {"a tok", "", "a tok"},
    };
    for (const auto& [text, token, masked] : cases)
        EXPECT_EQ(without_token(text, token), masked) << text;
}

// A text cut at a limit may end inside a token: the piece left there is masked as the token is,
// whatever was masked before it; an uncut text ending as a token begins is left as it is.
TEST(SecretMasks, TheTokensPieceAtTheCutOfATextIsMasked) {
    const std::string token = "tok-1234abcd";
    struct Case {
        std::string text;
        TextCut cut;
        std::string masked;
    };
    const std::vector<Case> cases = {
        {"a tok-1234ab", TextCut::AtEnd, "a ********"},
        {"a tok-1234ab", TextCut::None, "a tok-1234ab"},
        {"tok-1234abcd a tok-1", TextCut::AtEnd, "******** a ********"},
        {"tok-1234abcd a t", TextCut::AtEnd, "******** a ********"},
        {"a tok-1234abcd", TextCut::AtEnd, "a ********"},
        {"a tok-1234abcdtok", TextCut::AtEnd, "a ****************"},
        {"a tok-2", TextCut::AtEnd, "a tok-2"},
        {"", TextCut::AtEnd, ""},
    };
    for (const auto& [text, cut, masked] : cases)
        EXPECT_EQ(without_token(text, token, cut), masked) << text;
    // A token that repeats its own start: a piece at the cut that begins inside a whole token
    // leaves no part of it in the clear, nor do overlapping occurrences.
    const std::string repeating = "abcXXabc";
    EXPECT_EQ(without_token("= abcXXabcXXab", repeating, TextCut::AtEnd), "= ********");
    EXPECT_EQ(without_token("= abcXXabcXXabc", repeating, TextCut::None), "= ********");
}

TEST(SecretMasks, SecretsAreBlankedOutOfTexts) {
    EXPECT_EQ(without_secret("Incorrect API key provided: sk-0123456789 (sk-0123456789)", "sk-0123456789"),
              "Incorrect API key provided: *** (***)");
    // Too short to tell from the words of a message.
    EXPECT_EQ(without_secret("key sk-0123456789 and  sk-0123456789\t", " sk-0123456789\t"),
              "key *** and ***");
    EXPECT_EQ(without_secret("bad key", "key"), "bad key");
    EXPECT_EQ(without_secret("nothing here", ""), "nothing here");
    // A secret that holds the blanking text itself ends.
    EXPECT_EQ(without_secret("a********b", "********"), "a***b");
}

}  // namespace
}  // namespace velmarinx
