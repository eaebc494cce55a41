#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/environment/environment.hpp"
#include "commands/install/node_verification.hpp"
#include "testing/command_call.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/scripted_processes.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

struct ProbeCase {
    std::string label;
    std::function<void(const CommandContext&)> probe;
};

class VersionProbe : public ::testing::TestWithParam<ProbeCase> {};

// Every tool hangs: each probe must come back within its limit and take the tool's whole group
// with it, whichever command asked. A hang here would hold the install lock for good.
TEST_P(VersionProbe, HasALimitAndEndsTheToolsWholeGroup) {
    testing::TempDir root;
    CommandContext context = testing::sandbox_context(root.path(), (root / "bin").string());
    context.limits.scale = 2;
    context.clock = std::make_shared<testing::RecordingClock>();
    auto processes = testing::script_processes(context);
    for (const char* tool : {"node", "npm", "pnpm", "git"})
        processes->on(tool, testing::ScriptedAnswer::hangs());

    GetParam().probe(context);

    int probes = 0;
    for (const auto& call : processes->calls()) {
        // The search for npm's folder asks npm too, under rules of its own.
        if (call.command.arguments != std::vector<std::string>{"--version"}) continue;
        ++probes;
        SCOPED_TRACE(call.command.program);
        // Thirty seconds, scaled: far beyond what a healthy but slow npm needs to print its version.
        EXPECT_EQ(call.options.time_limit, 60000ms);
        EXPECT_EQ(call.options.on_timeout, OnTimeout::KillTree);
        EXPECT_TRUE(call.options.end_group_on_exit);
        EXPECT_EQ(call.options.kept_output_bytes, 64u * 1024);
    }
    EXPECT_GT(probes, 0);
}

void check(const CommandContext& context, const std::string& id) {
    Outcome outcome = testing::call_body(check_environment, context, {{"checkId", id}});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_NE(outcome.value()["status"], "passed");
}

INSTANTIATE_TEST_SUITE_P(
    Callers, VersionProbe,
    ::testing::Values(ProbeCase{"environment_node", [](const CommandContext& c) { check(c, "node"); }},
                      ProbeCase{"environment_npm", [](const CommandContext& c) { check(c, "npm"); }},
                      ProbeCase{"environment_git", [](const CommandContext& c) { check(c, "git"); }},
                      ProbeCase{"verify_node_npm",
                                [](const CommandContext& c) {
                                    Outcome outcome = testing::call_body(verify_node_npm, c);
                                    EXPECT_EQ(outcome.value()["node_available"], false);
                                    EXPECT_EQ(outcome.value()["npm_available"], false);
                                }},
                      ProbeCase{"verify_after_install",
                                [](const CommandContext& c) {
                                    testing::RecordingSink window;
                                    EXPECT_FALSE(verify_node_after_install(c, window, "node-install").ok());
                                }}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
