#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "commands/gateway/gateway_commands.hpp"
#include "commands/gateway/launch_report.hpp"
#include "testing/fixed_ports.hpp"
#include "testing/gated_clock.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using testing::elapsed_seconds;
using testing::eventually;

const std::vector<std::string> kPreparing = {"config set gateway.mode local", "gateway start"};

std::vector<std::string> plus(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class Launch : public testing::GatewayFixture {
  protected:
    std::string run_gateway() const { return "gateway run --port " + std::to_string(port); }
    std::filesystem::path error_log() const { return root.path() / "home/.velmarin/logs/gateway.err.log"; }
    std::vector<int> servers_in_mode(const std::string& mode) const {
        std::vector<int> found;
        for (int pid : fake.server_pids()) {
            Json server = Json::parse(testing::read_file(fake.state_dir() / "servers" / std::to_string(pid)),
                                      nullptr, false);
            if (server.is_object() && server.value("mode", "") == mode) found.push_back(pid);
        }
        return found;
    }

    // Whether the foreground gateway the launch started has ended; false before the fake has
    // recorded its start.
    bool foreground_gateway_ended() const {
        for (const auto& call : fake.velmarin_calls())
            if (call.argv.size() >= 2 && call.argv[0] == "gateway" && call.argv[1] == "run")
                return testing::process_ended(call.pid);
        return false;
    }

    // The launch's pauses from now on, each held until `gate` opens for its place (0 is the first).
    static std::shared_ptr<testing::GatedClock> gate_pauses(CommandContext& ctx,
                                                            testing::GatedClock::Gate gate) {
        auto clock = std::make_shared<testing::GatedClock>(std::move(gate));
        ctx.clock = clock;
        return clock;
    }

    // With a failed service start the pauses are: after the stop (0), the early exit check (1),
    // then one before each probe of the foreground gateway (2 on).
    static constexpr std::size_t kEarlyExitCheck = 1;
    static constexpr std::size_t kFirstForegroundProbe = 2;

    // A gateway that exits at once is seen to have exited at the early check however long a busy
    // machine takes to start the fake's Node.js: that check waits for its end.
    void hold_the_early_check_until_the_gateway_ended(CommandContext& ctx) {
        gate_pauses(ctx, [this](std::size_t place) {
            return place != kEarlyExitCheck || foreground_gateway_ended();
        });
    }
};

TEST_F(Launch, WithoutVelmarinFailsBeforeAnyProbeOrChild) {
    context();
    // A gateway that answers would be opened if the probe came first.
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    fake.remove("velmarin");
    std::size_t before = fake.velmarin_calls().size();
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "velmarin is not installed or not in PATH");
    EXPECT_EQ(fake.velmarin_calls().size(), before);
    EXPECT_TRUE(opened_urls().empty());
}

TEST_F(Launch, AGatewayAlreadyUpIsOnlyOpened) {
    context();
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tok"}}})");
    std::size_t before = fake.velmarin_calls().size();

    Outcome outcome = run(launch_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), base_url() + "/#token=tok");
    EXPECT_EQ(opened_urls(), std::vector<std::string>{base_url() + "/#token=tok"});
    EXPECT_EQ(fake.velmarin_calls().size(), before);
}

TEST_F(Launch, AnotherUsersListenerOnThePortEndsItWithoutOpeningAnything) {
    auto& ctx = context();
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tok"}}})");
    testing::OtherUsersListener other(port, root / "socket-table");
    ctx.os.ports = other.ports();
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "Another program holds the gateway's port " + std::to_string(port) +
                  ": it is not this user's Velmarin gateway, so its dashboard was not opened. Close that "
                  "program and try again.");
    EXPECT_TRUE(opened_urls().empty());
    EXPECT_TRUE(fake.velmarin_calls().empty());
}

// A gateway that answered the probe and whose port the table then finds free (it went in
// between): no other program holds the port, so the dashboard opens, without the token.
TEST_F(Launch, APortFoundFreeAfterTheProbeOpensTheBareAddress) {
    auto& ctx = context();
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tok"}}})");
    ctx.os.ports = std::make_shared<testing::FixedPorts>(PortHolder::Nobody);
    Outcome outcome = run(launch_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), base_url());
    EXPECT_EQ(opened_urls(), std::vector<std::string>{base_url()});
}

TEST_F(Launch, AGatewayUpButNoBrowserFailsWithTheBrowsersText) {
    auto& ctx = context();
    ctx.os.browser = std::make_shared<RecordingBrowser>(root.path() / "no-such-folder" / "urls.txt");
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Failed to open browser: No such file or directory");
}

TEST_F(Launch, TheServiceAnsweringAtTheThirdProbeEndsTheLadder) {
    context(0.5);  // pauses of 0.5 s
    fake.on("gateway start", {{"gateway", {{"listenAfterMs", 1200}}}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), base_url());
    EXPECT_EQ(opened_urls(), std::vector<std::string>{base_url()});
    EXPECT_EQ(fake.velmarin_commands(), kPreparing);
    EXPECT_EQ(fake.stored_config(), (Json{{"gateway.mode", "local"}}));
    EXPECT_FALSE(std::filesystem::exists(error_log()));
    EXPECT_EQ(servers_in_mode("service").size(), 1u);
}

TEST_F(Launch, AServiceThatNeverAnswersIsStoppedAndTheForegroundGatewayRunsOn) {
    context(0.2);
    fake.on("gateway start", {{"gateway", {{"listen", "none"}}}});
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = run(launch_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), base_url());
    // Ten probe passes of at least 0.2 s came before the stop.
    EXPECT_GE(elapsed_seconds(start), 2.0);
    EXPECT_EQ(fake.velmarin_commands(), plus(kPreparing, {"gateway stop", run_gateway()}));

    // Released: it serves after the reply, and Velmarin's own stop ends it.
    auto foreground = servers_in_mode("foreground");
    ASSERT_EQ(foreground.size(), 1u);
    EXPECT_TRUE(testing::port_listening(port));
    EXPECT_TRUE(std::filesystem::exists(error_log()));
    EXPECT_EQ(velmarin({"gateway", "stop"}), 0);
    EXPECT_TRUE(testing::wait_until_ended(foreground.front()));
    EXPECT_TRUE(eventually([&] { return !testing::port_listening(port); }));
}

TEST_F(Launch, AFailedServiceStartGoesStraightToTheStop) {
    fake.on("gateway start", {{"exit", 1}, {"stderr", "service manager unavailable\n"}});
    // No probe passes between the start's end and the stop: the stop came before the first pause.
    std::vector<std::string> before_the_first_pause;
    gate_pauses(context(0.5), [&](std::size_t place) {
        if (place == 0 && before_the_first_pause.empty()) before_the_first_pause = fake.velmarin_commands();
        return true;
    });
    Outcome outcome = run(launch_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    ASSERT_EQ(fake.velmarin_commands(), plus(kPreparing, {"gateway stop", run_gateway()}));
    EXPECT_EQ(before_the_first_pause, plus(kPreparing, {"gateway stop"}));
}

TEST_F(Launch, AServiceStartPastItsLimitHasItsTreeEnded) {
    // The start's limit, 5 s, is run out whole: its fake must have started and been recorded by then.
    context(0.3);
    fake.on("gateway start", {{"hang", true}, {"grandchildMs", 60000}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    auto calls = fake.velmarin_calls();
    ASSERT_EQ(fake.velmarin_commands(), plus(kPreparing, {"gateway stop", run_gateway()}));
    EXPECT_TRUE(testing::process_ended(calls[1].pid));
    // Its grandchild went with it: only the released gateway is left of the fake.
    EXPECT_EQ(fake.running_processes(), servers_in_mode("foreground"));
}

TEST_F(Launch, AForegroundGatewayExitingAtOnceFailsWithItsLog) {
    hold_the_early_check_until_the_gateway_ended(context());
    fake.on("gateway start", {{"exit", 1}});
    fake.on(
        "gateway run",
        {{"gateway",
          {{"exitAfterMs", 0}, {"exitCode", 1}, {"exitStderr", "\n  config invalid: gateway.port\n\n"}}}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "velmarin gateway exited immediately (exit code: 1).\nconfig invalid: gateway.port");
    EXPECT_EQ(testing::read_file(error_log()), "\n  config invalid: gateway.port\n\n");
}

TEST_F(Launch, APortHeldByAnotherProgramEndsInTheGatewaysOwnError) {
    hold_the_early_check_until_the_gateway_ended(context());
    testing::SilentListener held(port);
    fake.on("gateway start", {{"exit", 1}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(
        outcome.error().starts_with("velmarin gateway exited immediately (exit code: 1).\n"
                                    "Gateway failed to start: listen EADDRINUSE"))
        << outcome.error();
}

TEST_F(Launch, WithoutALogsFolderTheLogPartIsEmpty) {
    hold_the_early_check_until_the_gateway_ended(context());
    testing::write_file(root.path() / "home/.velmarin", "a file where the data folder should be");
    fake.on("gateway start", {{"exit", 1}});
    fake.on("gateway run", {{"gateway", {{"exitAfterMs", 0}, {"exitCode", 3}, {"exitStderr", "lost\n"}}}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "velmarin gateway exited immediately (exit code: 3).\n");
}

// A gateway that ended while it was waited for stops the wait at the next probe that gets no
// answer; the report is the one of a gateway that did not respond, with the doctor's part.
TEST_F(Launch, AGatewayExitingLaterEndsTheWaitWithTheNoResponseReport) {
    auto& ctx = context(0.2);
    // The first probe's pause lasts until the gateway has ended, however late it started.
    auto clock = gate_pauses(ctx, [this](std::size_t place) {
        return place != kFirstForegroundProbe || foreground_gateway_ended();
    });
    fake.on("gateway start", {{"exit", 1}});
    const std::string filler(600, '.');
    fake.on("gateway run", {{"gateway",
                             {{"listen", "none"},
                              {"exitAfterMs", 1500},
                              {"exitCode", 3},
                              {"exitStderr", "dropped " + filler + "\nplugin failed to load\n"}}}});
    fake.on("doctor", {{"stdout", "plugins: 1 failed\n"}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "Gateway did not respond within 30s.\n\n--- Doctor ---\nplugins: 1 failed\n"
              "--- Error Log ---\n" +
                  std::string(477, '.') + "\nplugin failed to load");
    EXPECT_EQ(fake.velmarin_commands(), plus(kPreparing, {"gateway stop", run_gateway(), "doctor"}));
    // After the stop's pause and the early check's, one probe pass.
    using std::chrono::milliseconds;
    EXPECT_EQ(clock->pauses(), (std::vector<milliseconds>{ctx.limits.paused(milliseconds(1000)),
                                                          ctx.limits.paused(milliseconds(500)),
                                                          ctx.limits.paused(milliseconds(1000))}));
}

// The token of Velmarin's settings, quoted by the gateway's log and the doctor: the report shows on
// screen, so it carries the mask instead, also where the log's end is cut from a longer log.
const std::string kQuotedToken = "tok-launch-8f3e2z9q7x";

TEST_F(Launch, ATokenQuotedByTheLogOrTheDoctorIsMasked) {
    context(0.1);
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":")" + kQuotedToken + R"("}}})");
    fake.on("gateway start", {{"exit", 1}});
    // The token stands where the log's last 500 bytes begin: cut there, its end would be left.
    const std::string filler(495, '.');
    fake.on("gateway run", {{"gateway", {{"listen", "none"}}}, {"stderr", kQuotedToken + filler}});
    fake.on("doctor", {{"stdout", "token: " + kQuotedToken + "\n"}, {"stderr", kQuotedToken}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "Gateway did not respond within 30s.\n\n--- Doctor ---\ntoken: ********\n\n"
              "********\n--- Error Log ---\n*****" +
                  filler);
    EXPECT_EQ(outcome.error().find("z9q7x"), std::string::npos);
}

TEST_F(Launch, ATokenQuotedByAGatewayExitingAtOnceIsMasked) {
    hold_the_early_check_until_the_gateway_ended(context());
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":")" + kQuotedToken + R"("}}})");
    fake.on("gateway start", {{"exit", 1}});
    fake.on("gateway run",
            {{"gateway",
              {{"exitAfterMs", 0}, {"exitCode", 1}, {"exitStderr", "bad token " + kQuotedToken + "\n"}}}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "velmarin gateway exited immediately (exit code: 1).\nbad token ********");
    // Only what is shown is masked: the gateway's own log keeps what it wrote.
    EXPECT_EQ(testing::read_file(error_log()), "bad token " + kQuotedToken + "\n");
}

// A gateway that wrote without end before it exited: the report carries the log's end, read from
// the end of the file, and says that it is cut.
TEST_F(Launch, AGatewayExitingAtOnceAfterALongLogReportsItsLast64KiB) {
    hold_the_early_check_until_the_gateway_ended(context());
    fake.on("gateway start", {{"exit", 1}});
    const std::string log = "first line\n" + std::string(100 * 1024, 'y') + "\nlast line\n";
    fake.on("gateway run", {{"gateway", {{"exitAfterMs", 0}, {"exitCode", 1}, {"exitStderr", log}}}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "velmarin gateway exited immediately (exit code: 1).\n"
              "(the last 64 KiB of the error log)\n" +
                  log.substr(log.size() - 64 * 1024, 64 * 1024 - 1));
}

TEST_F(Launch, AGatewayAnsweringLateInTheWaitIsOpenedAndKeptRunning) {
    context(1.0);  // thirty passes of 1 s: room for a busy machine to start the fake and wait 3 s
    fake.on("gateway start", {{"exit", 1}});
    fake.on("gateway run", {{"gateway", {{"listenAfterMs", 3000}}}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(opened_urls(), std::vector<std::string>{base_url()});
    EXPECT_EQ(servers_in_mode("foreground").size(), 1u);
    EXPECT_TRUE(testing::port_listening(port));
}

TEST_F(Launch, AGatewayThatNeverAnswersIsEndedAndReported) {
    context(0.2);
    fake.on("gateway start", {{"exit", 1}});
    fake.on("gateway run", {{"gateway", {{"listen", "none"}}}, {"grandchildMs", 60000}});
    fake.on("doctor", {{"stdout", "  only output\n"}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "Gateway did not respond within 30s.\n\n--- Doctor ---\nonly output\n--- Error Log ---\n");
    // The gateway's whole tree was ended: nothing of the fake is left running.
    EXPECT_TRUE(eventually([&] { return fake.running_processes().empty(); }));
    EXPECT_TRUE(eventually([&] { return !testing::port_listening(port); }));
}

TEST_F(Launch, HangingDiagnosticsLeaveTheirPartEmptyAndRunOn) {
    context(0.1, testing::kLimitsRunOut);  // the doctor's limit: 1 s
    fake.on("gateway start", {{"exit", 1}});
    fake.on("gateway run", {{"gateway", {{"listen", "none"}}}});
    fake.on("doctor", {{"hang", true}, {"stdout", "partial"}});
    Outcome outcome = run(launch_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "Gateway did not respond within 30s.\n\n--- Doctor ---\n\n--- Error Log ---\n");
    // Given up on, not ended: on a busy machine its start may be recorded only after the answer.
    ASSERT_TRUE(
        eventually([&] { return fake.velmarin_calls().back().argv == std::vector<std::string>{"doctor"}; }));
    EXPECT_FALSE(testing::process_ended(fake.velmarin_calls().back().pid));
}

struct TailCase {
    std::string label;
    std::string log;
    std::string expected;
};

class ErrorLogTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(ErrorLogTail, KeepsTheLastWholeCharactersOfFiveHundredBytes) {
    EXPECT_EQ(error_log_tail(GetParam().log), GetParam().expected);
}

const std::string kHan = "\xE4\xB8\xAD";  // three bytes

INSTANTIATE_TEST_SUITE_P(
    Logs, ErrorLogTail,
    ::testing::Values(TailCase{"short", "error\n", "error\n"},
                      TailCase{"exactly_500", std::string(500, 'a'), std::string(500, 'a')},
                      TailCase{"501_drops_the_first", "b" + std::string(500, 'a'), std::string(500, 'a')},
                      // 600 bytes: the cut at byte 100 falls on the second byte of a character.
                      TailCase{"cut_inside_a_character", std::string(99, 'x') + kHan + std::string(498, 'y'),
                               std::string(498, 'y')},
                      TailCase{"cut_on_a_character_start",
                               std::string(100, 'x') + kHan + std::string(497, 'y'),
                               kHan + std::string(497, 'y')}),
    testing::ParamLabel());

struct LogEndCase {
    std::string label;
    std::string window;
    bool cut;
    std::optional<std::string> token;
    std::string text;
    bool shown_cut;
};

class ErrorLogEndOf : public ::testing::TestWithParam<LogEndCase> {};

TEST_P(ErrorLogEndOf, KeepsTheLast64KiBMaskedBeforeTheCut) {
    const ErrorLogEnd end = error_log_end(GetParam().window, GetParam().cut, GetParam().token);
    EXPECT_EQ(end.text, GetParam().text);
    EXPECT_EQ(end.cut, GetParam().shown_cut);
}

const std::string k64KiB(64 * 1024, 'z');
const std::string kLogToken = "tok-log-5d1a9c3e";  // 16 bytes

INSTANTIATE_TEST_SUITE_P(
    Windows, ErrorLogEndOf,
    ::testing::Values(
        LogEndCase{"whole_file", "short log\n", false, std::nullopt, "short log\n", false},
        LogEndCase{"file_cut_before_the_window", "x" + kHan, true, std::nullopt, "x" + kHan, true},
        LogEndCase{"longer_window_cut_to_64_KiB", "abc" + k64KiB, false, std::nullopt, k64KiB, true},
        // Only the last two bytes of a character are in the window: it begins at the next one.
        LogEndCase{"window_starting_inside_a_character", kHan.substr(1) + "rest", true, std::nullopt, "rest",
                   true},
        LogEndCase{"masked_inside", "a " + kLogToken + " b", false, kLogToken, "a ******** b", false},
        // The token begins 5 bytes before the last 64 KiB: masked whole, no piece of it left.
        LogEndCase{"token_reaching_into_the_kept_bytes", "..." + kLogToken + k64KiB.substr(11), true,
                   kLogToken, "********" + k64KiB.substr(11), true},
        LogEndCase{"not_utf8", "bad \xff byte", false, std::nullopt, "", false}),
    testing::ParamLabel());

TEST(ErrorLogText, IsEmptyWhenUnreadableOrNotUtf8) {
    EXPECT_EQ(error_log_text(std::nullopt), "");
    EXPECT_EQ(error_log_text(std::string("bad \xff byte")), "");
    EXPECT_EQ(error_log_text(std::string("ok ") + kHan), "ok " + kHan);
}

TEST(LaunchTexts, JoinTheDoctorsOutputsAndTrimTheParts) {
    EXPECT_EQ(diagnostics_text("out\n", ""), "out\n");
    EXPECT_EQ(diagnostics_text("", "err"), "\nerr");
    EXPECT_EQ(no_response_text("\n out \n", "\tlog\n"),
              "Gateway did not respond within 30s.\n\n--- Doctor ---\nout\n--- Error Log ---\nlog");
    EXPECT_EQ(exited_immediately_text({ExitStatus::Kind::Exited, static_cast<int>(0xC0000005u)}, "x"),
              "velmarin gateway exited immediately (exit code: 0xc0000005).\nx");
}

}  // namespace
}  // namespace velmarinx
