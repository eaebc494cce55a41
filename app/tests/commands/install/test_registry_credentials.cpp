#include <gtest/gtest.h>

#include <string>

#include "commands/install/registry_credentials.hpp"
#include "commands/install/secret_hiding_sink.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_sink.hpp"

namespace velmarinx {
namespace {

struct CredentialCase {
    std::string label;
    std::string address;
    std::string shown;  // the address as shown
    std::string text;   // what npm might print about it
    std::string hidden;
};

class RegistryCredentials : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(RegistryCredentials, AreBlankedInTheShownAddressAndInText) {
    const CredentialCase& c = GetParam();
    EXPECT_EQ(registry_address_for_display(c.address), c.shown);
    EXPECT_EQ(without_registry_credentials(c.text, c.address), c.hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryCredentials,
    ::testing::Values(
        CredentialCase{"NoneLeavesAllAlone", "https://127.0.0.1:9/npm", "https://127.0.0.1:9/npm",
                       "GET https://127.0.0.1:9/npm user:password@x",
                       "GET https://127.0.0.1:9/npm user:password@x"},
        CredentialCase{"UserAndPassword", "https://user:reg-pass-77@127.0.0.1:9", "https://***@127.0.0.1:9",
                       "request to https://user:reg-pass-77@127.0.0.1:9/velmarin failed; auth reg-pass-77",
                       "request to https://***@127.0.0.1:9/velmarin failed; auth ***"},
        // npm may print the password decoded; a short one is gone with its address all the same.
        CredentialCase{"PercentEncodedPassword", "http://me:p%40ss%2Fw0rd!@host.example/r",
                       "http://***@host.example/r", "http://me:p%40ss%2Fw0rd!@host.example/r p@ss/w0rd!",
                       "http://***@host.example/r ***"},
        CredentialCase{"ShortPasswordOnlyInItsAddress", "https://u:short@h", "https://***@h",
                       "https://u:short@h/x is short", "https://***@h/x is short"},
        CredentialCase{"TokenAsUserName", "https://npm_TOKEN_123456@h/", "https://***@h/",
                       "token npm_TOKEN_123456 refused", "token *** refused"},
        CredentialCase{"AtSignInPasswordAndPath", "https://u:a@b-secret@h/@scope/x?q=@",
                       "https://***@h/@scope/x?q=@", "GET https://u:a@b-secret@h/@scope/x",
                       "GET https://***@h/@scope/x"},
        CredentialCase{"AtSignOnlyInPath", "https://h/@scope", "https://h/@scope", "https://h/@scope",
                       "https://h/@scope"}),
    testing::ParamLabel());

TEST(SecretHidingSink, HidesEveryTextOfThePayloadAndKeepsTheRest) {
    testing::RecordingSink window;
    SecretHidingSink sink(window, [](std::string text) {
        return without_registry_credentials(std::move(text), "https://u:reg-pass-77@h");
    });
    sink.emit("velmarin-install-log", "npm ERR! reg-pass-77");
    sink.emit("velmarin-install-progress",
              Json{{"message", "at https://u:reg-pass-77@h"}, {"percent", 20}, {"list", {"reg-pass-77", 1}}});
    auto events = window.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "velmarin-install-log");
    EXPECT_EQ(events[0].second, "npm ERR! ***");
    EXPECT_EQ(events[1].second,
              (Json{{"message", "at https://***@h"}, {"percent", 20}, {"list", {"***", 1}}}));
}

}  // namespace
}  // namespace velmarinx
