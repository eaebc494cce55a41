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
