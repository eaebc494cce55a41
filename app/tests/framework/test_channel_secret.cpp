#include <gtest/gtest.h>

#include "framework/channel_secret.hpp"
#include "framework/page_scripts.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

const std::string kChannelSecret = "7c4d1e9a0b3f5a62c8e17d90fa4b2c6e1d3f5a7b9c0e2f4a6b8d0c1e3f5a7b9c";

struct KeyCase {
    std::string label;
    std::string secret;
    std::string key;
    bool admitted;
};

class ChannelKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ChannelKey, AdmitsOnlyTheSecretItself) {
    EXPECT_EQ(channel_key_matches(GetParam().secret, GetParam().key), GetParam().admitted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChannelKey,
    ::testing::Values(
        KeyCase{"the_secret", kChannelSecret, kChannelSecret, true},
        KeyCase{"no_key", kChannelSecret, "", false},
        KeyCase{"last_digit_differs", kChannelSecret, kChannelSecret.substr(0, 63) + "d", false},
        KeyCase{"first_digit_differs", kChannelSecret, "8" + kChannelSecret.substr(1), false},
        KeyCase{"upper_case", kChannelSecret,
                "7C4D1E9A0B3F5A62C8E17D90FA4B2C6E1D3F5A7B9C0E2F4A6B8D0C1E3F5A7B9C", false},
        KeyCase{"a_prefix", kChannelSecret, kChannelSecret.substr(0, 32), false},
        KeyCase{"the_secret_and_more", kChannelSecret, kChannelSecret + "0", false},
        KeyCase{"the_secret_and_a_nul", kChannelSecret, kChannelSecret + std::string(1, '\0'), false},
        // A window whose secret was never made admits no call, an empty key included.
        KeyCase{"no_secret_no_key", "", "", false}, KeyCase{"no_secret_any_key", "", kChannelSecret, false}),
    testing::ParamLabel());

TEST(ChannelSecret, TravelsAsTheBridgeFunctionsArgumentOnly) {
    const std::string script = bridge_script(kChannelSecret);
    // The secret appears once, as the JSON string the bridge function is called with first.
    EXPECT_EQ(script.find(kChannelSecret), script.rfind(kChannelSecret));
    EXPECT_NE(script.find(")(\"" + kChannelSecret + "\", "), std::string::npos);
    // Whatever it is given, the argument stays one string literal.
    const std::string odd = bridge_script("\");alert(1);//");
    EXPECT_NE(odd.find(R"(("\");alert(1);//", )"), std::string::npos);
}

}  // namespace
}  // namespace velmarinx
