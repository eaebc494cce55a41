/*
 * Runs real command bodies against a fake velmarin whose chosen subcommands hang, and checks that
 * each command still answers. A case's scale shrinks the command's limits so that they run out in
 * about a second, while the expected texts keep the unscaled figures. After the answer the test
 * waits until no process of the fake is left, which shows that descendants were ended along with
 * the direct child.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "commands/config/config_commands.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "testing/command_call.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

struct HangCase {
    std::string label;
    Outcome (*body)(const CommandCall&);
    std::vector<std::pair<std::string, ArgValue>> args;
    std::vector<std::string> hanging;  // the fake's subcommands that never end
    // The texts name the full limit whatever the scale: doctor's 60 s at 0.02 runs out after 1.2
    // s, and the plugin install's 600 s at 0.002 also after 1.2 s, yet they report 60s and 600s.
    double scale;                      // brings the command's limits to about a second or two
    bool ok;
    std::string expected;  // the reply text or the error text
};

class HangingChild : public testing::GatewayFixture, public ::testing::WithParamInterface<HangCase> {};

// A child that never ends must not keep its command, and the page's spinner, waiting: at its limit
// it is ended with everything it started, and the answer names the step and the limit.
TEST_P(HangingChild, IsEndedWithItsTreeAtItsLimitAndNamed) {
    const HangCase& c = GetParam();
    // The grandchild is what tests the tree: ending only the direct child would leave it among the
    // fake's running processes.
    for (const std::string& key : c.hanging)
        fake.on(key, {{"hang", true}, {"grandchildMs", 30000}});
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome = testing::call_body(c.body, context(c.scale, testing::kLimitsRunOut), c.args);
    // The bound lies well under the shortest unscaled limit, 30 s, so a command that ignored its
    // scaled limit would miss it.
    EXPECT_LT(testing::elapsed_seconds(start), 15.0);
    ASSERT_EQ(outcome.ok(), c.ok) << (outcome.ok() ? outcome.value().dump() : outcome.error());
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), c.expected);
    EXPECT_TRUE(testing::eventually([&] { return fake.running_processes().empty(); }));
}

// Only repair succeeds with hanging steps: each becomes a [FAIL] line and the next one still runs,
// with scaled limits of 0.3 + 0.3 + 0.3 + 0.6 = 1.5 s in all.
INSTANTIATE_TEST_SUITE_P(
    Commands, HangingChild,
    ::testing::Values(
        HangCase{
            "doctor", velmarin_doctor, {}, {"doctor"}, 0.02, false, "velmarin doctor timed out after 60s"},
        HangCase{
            "health", velmarin_health, {}, {"health"}, 0.04, false, "velmarin health timed out after 30s"},
        HangCase{"repair",
                 repair_velmarin,
                 {},
                 {"config set", "gateway stop", "gateway uninstall", "gateway install"},
                 0.01,
                 true,
                 "[FAIL] velmarin config set timed out after 30s\n"
                 "[FAIL] velmarin gateway stop timed out after 30s\n"
                 "[FAIL] velmarin gateway uninstall timed out after 30s\n"
                 "[FAIL] velmarin gateway install timed out after 60s"},
        HangCase{"feishu_settings",
                 configure_feishu,
                 {{"appId", std::string("cli_a1")}, {"appSecret", std::string("s3cret-value")}},
                 {"config set"},
                 0.04,
                 false,
                 "Failed to set Feishu appId: velmarin config set timed out after 30s"},
        HangCase{"feishu_plugin_list",
                 check_feishu_plugin,
                 {},
                 {"plugins list"},
                 0.04,
                 false,
                 "velmarin plugins list timed out after 30s"},
        HangCase{"feishu_plugin_install",
                 install_feishu_plugin,
                 {},
                 {"plugins install"},
                 0.002,
                 false,
                 "velmarin plugins install timed out after 600s"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
