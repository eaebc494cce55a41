#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/config/config_commands.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

const std::string kToken = "tok-masked-7c1e9b2d40";

struct MaskedCase {
    std::string label;
    Outcome (*body)(const CommandCall&);
    // The fake's commands and what each of them does.
    std::vector<std::pair<std::string, Json>> behaviours;
    bool ok;
    std::string expected;  // the reply text or the error text
};

class MaskedOutput : public testing::GatewayFixture, public ::testing::WithParamInterface<MaskedCase> {};

// Velmarin quotes its settings in what it prints, the gateway's token among them, mostly while
// the gateway is down and the page has learned no token to mask: no command shows it.
TEST_P(MaskedOutput, NoCommandShowsTheTokenVelmarinPrinted) {
    context(0.1);
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":")" + kToken + R"("}}})");
    for (const auto& [command, behaviour] : GetParam().behaviours)
        fake.on(command, behaviour);
    Outcome outcome = run(GetParam().body);
    ASSERT_EQ(outcome.ok(), GetParam().ok) << (outcome.ok() ? outcome.value().dump() : outcome.error());
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), GetParam().expected);
}

const Json kQuoting = {{"exit", 1}, {"stderr", "Error: gateway.auth.token=" + kToken + " refused\n"}};

INSTANTIATE_TEST_SUITE_P(
    Commands, MaskedOutput,
    ::testing::Values(
        MaskedCase{
            "repair_service_install",
            repair_velmarin,
            {{"gateway install", kQuoting}},
            true,
            "[OK] Set gateway.mode=local\n[OK] Stopped existing service\n[OK] Uninstalled old service\n"
            "[FAIL] Failed to install service: Error: gateway.auth.token=******** refused\n"
            "[OK] Data directory found (permissions unchanged)"},
        MaskedCase{"restart",
                   restart_velmarin_gateway,
                   {{"gateway restart", kQuoting}},
                   false,
                   "Restart failed: Error: gateway.auth.token=******** refused\n"},
        MaskedCase{"feishu_plugin_install",
                   install_feishu_plugin,
                   {{"plugins install", kQuoting}},
                   false,
                   "Install failed: Error: gateway.auth.token=******** refused\n"},
        // Cut at 64 KiB inside the token: the piece left at the end is masked too.
        MaskedCase{"doctor_cut_inside_the_token",
                   velmarin_doctor,
                   {{"doctor", {{"stdout", std::string(65536 - 5, 'x') + kToken}}}},
                   true,
                   std::string(65536 - 5, 'x') + "********"},
        // The token whole before the cut makes the output shorter once masked; the piece at the
        // cut is masked all the same.
        MaskedCase{"doctor_cut_inside_the_token_after_the_token_whole",
                   velmarin_doctor,
                   {{"doctor", {{"stdout", kToken + std::string(65536 - kToken.size() - 5, 'x') + kToken}}}},
                   true,
                   "********" + std::string(65536 - kToken.size() - 5, 'x') + "********"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
