/*
 * Checks the stop and restart commands against a fake velmarin: the text they answer, the order
 * and overlap of the subcommands they start, and what becomes of a step that outlasts its limit. A
 * restart runs two preparing steps side by side, then the install, then the restart itself, and
 * finally probes the port and looks up who holds it before it replies an address. The fixture's
 * context must be built before its ports or processes are replaced and before the command runs.
 * One test swaps the fake for scripted processes to see the start order, and the last goes through
 * the gateway commands with velmarin absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "commands/gateway/gateway_commands.hpp"
#include "testing/command_call.hpp"
#include "testing/fixed_ports.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"

namespace velmarinx {
namespace {

using testing::eventually;

struct RestartAnswerCase {
    std::string label;
    Json behaviour;  // of the step's subcommand
    bool ok;
    std::string expected;  // the reply text or the error text
};

// The class serves both TEST_P and TEST_F tests; the latter have no parameter, so they must not
// call GetParam.
class Stop : public testing::GatewayFixture, public ::testing::WithParamInterface<RestartAnswerCase> {};

// A step that never ends runs its limit out; the others finish within limits a busy machine keeps.
std::chrono::milliseconds floor_for(const Json& behaviour) {
    // Only the key's presence is looked at, not its value. The never_answering case has no such
    // key and so gets the busy machine's floor, since its subcommand does finish.
    return behaviour.contains("hang") ? testing::kLimitsRunOut : testing::kBusyMachineFloor;
}

TEST_P(Stop, AnswersVelmarinsOutputOrItsFailure) {
    context(0.5, floor_for(GetParam().behaviour));
    fake.on("gateway stop", GetParam().behaviour);
    Outcome outcome = run(stop_velmarin_gateway);
    ASSERT_EQ(outcome.ok(), GetParam().ok) << (outcome.ok() ? outcome.value().dump() : outcome.error());
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), GetParam().expected);
    // Exactly one child is expected, in failing cases too: no retry and no follow-up command.
    EXPECT_EQ(fake.velmarin_commands(), std::vector<std::string>{"gateway stop"});
}

// The error output is chosen when it is not empty, before any trimming: a lone line end hides
// "out". The byte ff is not valid UTF-8 and comes back as the replacement character. The limit's
// text says 10s although the scale of 0.5 makes it 5 s here.
INSTANTIATE_TEST_SUITE_P(
    Answers, Stop,
    ::testing::Values(
        RestartAnswerCase{"stopped", {{"stdout", "Gateway stopped.\n"}}, true, "Gateway stopped.\n"},
        RestartAnswerCase{"silent", {{"stdout", ""}}, true, ""},
        RestartAnswerCase{"invalid_utf8_replaced", {{"stdoutHex", "6f6bff"}}, true, "ok\xEF\xBF\xBD"},
        RestartAnswerCase{"error_output_wins",
                          {{"exit", 1}, {"stdout", "out\n"}, {"stderr", "not running\n"}},
                          false,
                          "Stop failed: not running\n"},
        RestartAnswerCase{"output_when_no_error_output",
                          {{"exit", 1}, {"stdout", "no service\n"}},
                          false,
                          "Stop failed: no service\n"},
        RestartAnswerCase{"a_lone_line_end_counts",
                          {{"exit", 1}, {"stdout", "out\n"}, {"stderr", "\n"}},
                          false,
                          "Stop failed: \n"},
        RestartAnswerCase{
            "past_the_limit", {{"hang", true}}, false, "velmarin gateway stop timed out after 10s"}),
    testing::ParamLabel());

TEST_F(Stop, LeavesAStepPastItsLimitRunning) {
    context(0.1, testing::kLimitsRunOut);  // the limit: 1 s
    fake.on("gateway stop", {{"hang", true}});
    Outcome outcome = run(stop_velmarin_gateway);
    ASSERT_FALSE(outcome.ok());
    // Not ended by the command: once it has started, it is still there.
    ASSERT_TRUE(eventually([&] { return fake.velmarin_calls().size() == 1; }));
    // Index 0 exists because the wait above saw exactly one record. A step given up on may
    // therefore still be at work after the command has answered.
    EXPECT_FALSE(testing::process_ended(fake.velmarin_calls()[0].pid));
}

TEST_F(Stop, EndsARunningGateway) {
    context(0.5);
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    // Without this wait the last check could pass on a gateway that had not begun to listen yet.
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    Outcome outcome = run(stop_velmarin_gateway);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(eventually([&] { return !testing::port_listening(port); }));
}

class Restart : public testing::GatewayFixture, public ::testing::WithParamInterface<RestartAnswerCase> {};

// Only the restart step is given a behaviour; the preparing steps keep the fake's default, so the
// error comes from the restart or from the wait after it.
TEST_P(Restart, FailsWithTheRestartStepsOwnText) {
    // Limits: 5 s for the preparing steps, 7.5 s for the restart.
    context(0.5, floor_for(GetParam().behaviour));
    fake.on("gateway restart", GetParam().behaviour);
    Outcome outcome = run(restart_velmarin_gateway);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), GetParam().expected);
}

// Unlike stop, restart does not fall back to the standard output: with nothing on the error output
// the text ends after "Restart failed: ". In never_answering the subcommand itself succeeds and
// the gateway never listens, so the failure comes from the probes.
INSTANTIATE_TEST_SUITE_P(
    Failures, Restart,
    ::testing::Values(
        RestartAnswerCase{"error_output_alone",
                          {{"exit", 1}, {"stdout", "out\n"}, {"stderr", "no service\n"}},
                          false,
                          "Restart failed: no service\n"},
        RestartAnswerCase{
            "output_never_used", {{"exit", 2}, {"stdout", "restarting...\n"}}, false, "Restart failed: "},
        RestartAnswerCase{
            "past_the_limit", {{"hang", true}}, false, "velmarin gateway restart timed out after 15s"},
        RestartAnswerCase{"never_answering",
                          {{"gateway", {{"listen", "none"}}}},
                          false,
                          "Gateway restarted but did not respond within 30s. Run diagnostics to check."}),
    testing::ParamLabel());

// Covers the whole successful path: two overlapping steps, the install, the restart, then probes
// until the gateway answers.
TEST_F(Restart, PreparesTheServiceThenRestartsAndRepliesTheDashboard) {
    context(0.5);
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tk"}}})");
    // The first two preparing steps are seen running at the same time.
    fake.on("config set", {{"delayMs", 2500}});
    // Each delay of 2.5 s stays within the 5 s limit of a preparing step, yet is long enough for
    // the two runs to overlap clearly.
    fake.on("gateway uninstall", {{"delayMs", 2500}});
    // The gateway listens on IPv6 alone and only after a second, so the probe must try again and
    // must reach that address family.
    fake.on("gateway restart", {{"gateway", {{"listen", "ipv6"}, {"listenAfterMs", 1000}}}});
    Outcome outcome = run(restart_velmarin_gateway);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), base_url() + "/#token=tk");

    auto calls = fake.velmarin_calls();
    ASSERT_EQ(calls.size(), 4u);
    // Either step may write its record first, so the pair is sorted before it is compared.
    std::vector<std::string> first_two = {fake.velmarin_commands()[0], fake.velmarin_commands()[1]};
    std::sort(first_two.begin(), first_two.end());
    EXPECT_EQ(first_two, (std::vector<std::string>{"config set gateway.mode local", "gateway uninstall"}));
    // Two runs overlap when each starts before the other ends; run one after the other, one of
    // these two checks would fail.
    EXPECT_LT(calls[0].start_ms, *calls[1].end_ms);
    EXPECT_LT(calls[1].start_ms, *calls[0].end_ms);
    // Started in this order: the process ids tell, whenever each got to write its record.
    EXPECT_EQ(fake.velmarin_commands()[calls[0].pid < calls[1].pid ? 0 : 1], "config set gateway.mode local");
    EXPECT_EQ(fake.velmarin_commands()[2], "gateway install");
    // The install waits for the slower of the two steps, hence the later of both ends.
    EXPECT_GE(calls[2].start_ms, std::max(*calls[0].end_ms, *calls[1].end_ms));
    EXPECT_EQ(fake.velmarin_commands()[3], "gateway restart");
    EXPECT_GE(calls[3].start_ms, *calls[2].end_ms);
    // A restart only replies the address; opening the browser is left to other commands.
    EXPECT_TRUE(opened_urls().empty());
}

TEST_F(Restart, AnotherUsersListenerAnsweringOnThePortGetsNoToken) {
    // The reference matters: a copy would leave the command running with the context's original
    // ports.
    auto& ctx = context(0.5);
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tk"}}})");
    testing::OtherUsersListener other(port, root / "socket-table");
    ctx.os.ports = other.ports();
    Outcome outcome = run(restart_velmarin_gateway);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with("Another program holds the gateway's port ")) << outcome.error();
    // The token is a string that the rest of the message does not contain, so finding it would
    // mean it leaked.
    EXPECT_EQ(outcome.error().find("tk"), std::string::npos);
}

// A port found free again after the probe answered: no other program holds it, so the restart
// replies the address, without the token.
TEST_F(Restart, APortFoundFreeAfterTheProbeRepliesTheBareAddress) {
    auto& ctx = context(0.5);
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tk"}}})");
    // The restarted fake really answers the probe while this table reports nobody on the port,
    // which stages a gateway that went away between the two looks.
    ctx.os.ports = std::make_shared<testing::FixedPorts>(PortHolder::Nobody);
    Outcome outcome = run(restart_velmarin_gateway);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // The settings hold a token, yet the reply lacks the "/#token=tk" of the ordinary restart: the
    // token is added only for a port found to be held by the user's own gateway.
    EXPECT_EQ(outcome.value(), base_url());
}

// The first preparing step starts first, then the second beside it, however long the first takes
// to start.
TEST_F(Restart, StartsTheFirstPreparingStepBeforeTheSecond) {
    // Scripted processes stand in for the fake here, so the callback sees the moment each step
    // starts. The small scale keeps the later wait for a gateway short.
    auto processes = testing::script_processes(context(0.01));
    // Both flags are atomic because the two steps run side by side and their callbacks may come
    // from different threads.
    std::atomic<bool> first_started{false};
    std::atomic<bool> second_after_first{false};
    processes->on("velmarin", [&](const ChildCommand& command) {
        if (command.arguments == std::vector<std::string>{"config", "set", "gateway.mode", "local"}) {
            // The pause makes a wrong order visible: a second step that did not wait for the first
            // one's start would read the flag within these 300 ms and find it false.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            first_started = true;
        } else if (command.arguments == std::vector<std::string>{"gateway", "uninstall"}) {
            second_after_first = first_started.load();
        }
        return testing::ScriptedAnswer::prints("");
    });
    (void)run(restart_velmarin_gateway);
    EXPECT_TRUE(second_after_first);
    auto calls = processes->calls_of("velmarin");
    // Later steps may or may not have run; only the first two records are read below.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"config", "set", "gateway.mode", "local"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"gateway", "uninstall"}));
}

TEST_F(Restart, PreparingStepsThatFailOrHangDoNotStopIt) {
    // The hanging steps run out 6 s each, which also leaves the restart that must finish time
    // enough on a busy machine.
    context(0.1, std::chrono::seconds(6));
    // At a scale of 0.1 a preparing step's 10 s would shrink to 1 s; the floor raises it to 6 s.
    // This step and the hanging install, one after the other, take about 12 s, well under the 30 s
    // bound.
    fake.on("config set", {{"hang", true}});
    fake.on("gateway uninstall", {{"exit", 1}, {"stderr", "no service\n"}});
    fake.on("gateway install", {{"hang", true}});
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = run(restart_velmarin_gateway);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // No settings file is written in this test, so there is no token and the bare address is
    // expected.
    EXPECT_EQ(outcome.value(), base_url());
    // Not held by the hanging steps, which would run for a minute.
    EXPECT_LT(testing::elapsed_seconds(start), 30.0);
    EXPECT_EQ(fake.velmarin_commands().back(), "gateway restart");
}

TEST(GatewayCommands, WithoutVelmarinFailAndStartNothing) {
    // Each command gets its own folder, fake and context, so a call or an opened address left by
    // one cannot count against the next.
    for (auto body : {stop_velmarin_gateway, restart_velmarin_gateway, velmarin_doctor, velmarin_health,
                      repair_velmarin, velmarin_dashboard, launch_velmarin}) {
        // Declared before the fake so that it is destroyed after it, and the folder outlives what
        // uses it.
        testing::TempDir root;
        testing::FakeVelmarin fake(root.path(), testing::free_gateway_port());
        fake.remove("velmarin");
        // Settings with a token are present, so a command that could build an address from them
        // alone must still fail on the missing program.
        testing::write_file(root.path() / "home/.velmarin/velmarin.json",
                            R"({"gateway":{"auth":{"token":"t"}}})");
        CommandContext context = testing::sandbox_context(root.path(), fake.bin_dir().string());
        Outcome outcome = testing::call_body(body, context);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), "velmarin is not installed or not in PATH");
        EXPECT_TRUE(fake.velmarin_calls().empty());
        EXPECT_FALSE(std::filesystem::exists(root.path() / "opened-urls.txt"));
    }
}

}  // namespace
}  // namespace velmarinx
