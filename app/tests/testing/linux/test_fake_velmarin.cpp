/*
 * Checks the fake velmarin and npm programs that other tests rely on. Each case sets a behaviour
 * with on(), runs a program from the fake's bin folder, and looks at its result, the recorded
 * calls or the port. The gateway cases also send real HTTP requests to the loopback addresses. The
 * shared fixture gives each case its own folder and port, and checks afterwards that no process or
 * listener remains.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/os_layer.hpp"
#include "testing/linux/fake_velmarin.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::FakeVelmarin;

testing::ProgramRun run(const FakeVelmarin& fake, const std::string& program,
                        const std::vector<std::string>& args) {
    return testing::run_program((fake.bin_dir() / program).string(), args);
}

// The status of a GET to the loopback address, or none when nothing answered within 2 s.
std::optional<int> status_at(const std::string& url) {
    // The short limit also bounds the cases that expect silence: each such request costs about 2 s
    // at most and then reports none.
    auto made = make_system_http_client_factory()->create(ClientOptions().with_timeout(2s));
    HttpResult result = fetch_head(*made.value(), HttpRequest::get(url));
    if (!result.ok()) return std::nullopt;
    return result.head->status;
}

std::string v4(std::uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}
std::string v6(std::uint16_t port) {
    return "http://[::1]:" + std::to_string(port) + "/";
}

// Members are built in the order declared, so `root` and `port` must stay above `fake`, which
// takes both.
class FakeVelmarinTest : public ::testing::Test {
  protected:
    testing::TempDir root;
    std::uint16_t port = testing::free_gateway_port();
    FakeVelmarin fake{root.path(), port};

    // Runs while the members still exist, so the fake's processes are ended before its folder
    // goes. The port and the zombies are polled, as both may take a moment to clear after the
    // processes are told to end.
    void TearDown() override {
        EXPECT_TRUE(fake.end_all());
        EXPECT_TRUE(eventually([&] { return !testing::port_listening(port); }));
        EXPECT_TRUE(eventually([] { return testing::zombie_children().empty(); }));
    }
};

TEST_F(FakeVelmarinTest, LogsArgumentsExactlyAndAnswersFromItsBehaviour) {
    // The error output is given in hex because the byte ff is not valid UTF-8 and could not stand
    // in a JSON string; "ff0a" must come out as that byte and a line feed.
    fake.on("doctor", {{"exit", 3}, {"stdout", "report\n"}, {"stderrHex", "ff0a"}});
    // Blanks, quotes, shell signs, an empty argument and non-ASCII text: a wrapper that splits or
    // expands its arguments would change at least one of these.
    std::vector<std::string> odd = {"doctor", "a b", "\"q\" & %PATH%", "", "中文"};
    auto result = run(fake, "velmarin", odd);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.out, "report\n");
    EXPECT_EQ(result.err, "\xff\n");

    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "velmarin");
    EXPECT_EQ(calls[0].argv, odd);
    ASSERT_TRUE(calls[0].end_ms.has_value());
    EXPECT_GE(*calls[0].end_ms, calls[0].start_ms);
    EXPECT_EQ(calls[0].exit_code, 3);
}

TEST_F(FakeVelmarinTest, ARecordTornByAKilledCallLosesNoLaterCall) {
    // What a call killed in the middle of writing its record leaves: no end of line.
    const auto log = fake.state_dir() / "calls.jsonl";
    // The torn record is put there before the call, so the call's own record has to start on a
    // fresh line. If it were joined to the fragment, neither would parse.
    testing::write_file(log, R"({"event":"start","id":"1-1","name":"npm","argv":["config","get","pref)");
    ASSERT_EQ(run(fake, "velmarin", {"config", "set", "channels.feishu.appId", "-e x"}).exit_code, 0);
    auto calls = fake.calls();
    // One call and not two: the fragment is not counted as a call.
    ASSERT_EQ(calls.size(), 1u) << testing::read_file(log);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"config", "set", "channels.feishu.appId", "-e x"}));
    EXPECT_EQ(calls[0].exit_code, 0);
}

TEST_F(FakeVelmarinTest, AListAnswersEachCallInTurnAndRepeatsItsLast) {
    // The rule names the leading words alone, yet answers calls with further arguments. The first
    // call takes the first entry (exit 1), the second the second, and the third repeats that one.
    fake.on("npm view", Json::array({{{"exit", 1}}, {{"stdout", "2.0.0\n"}}}));
    EXPECT_EQ(run(fake, "npm", {"view", "velmarin", "version"}).exit_code, 1);
    EXPECT_EQ(run(fake, "npm", {"view", "velmarin", "version"}).out, "2.0.0\n");
    EXPECT_EQ(run(fake, "npm", {"view", "velmarin", "version"}).out, "2.0.0\n");
    // A command without a rule set here fails with 1.
    EXPECT_EQ(run(fake, "velmarin", {"no-such"}).exit_code, 1);
}

TEST_F(FakeVelmarinTest, ServiceStartServesBothAddressesUntilStop) {
    fake.on("gateway start", {{"gateway", {{"answer", 404}}}});
    ASSERT_EQ(run(fake, "velmarin", {"gateway", "start"}).exit_code, 0);
    // An empty status compares unequal to 404, so an address that does not answer yet just means
    // another try.
    ASSERT_TRUE(eventually([&] { return status_at(v4(port)) == 404 && status_at(v6(port)) == 404; }));
    EXPECT_EQ(fake.server_pids().size(), 1u);

    ASSERT_EQ(run(fake, "velmarin", {"gateway", "stop"}).exit_code, 0);
    // Checked without polling: the stop command must not return before its server is gone.
    EXPECT_TRUE(fake.server_pids().empty());
    EXPECT_TRUE(eventually([&] { return !testing::port_listening(port); }));
}

TEST_F(FakeVelmarinTest, ServiceListensOnTheAddressesAskedFor) {
    fake.on("gateway start", {{"gateway", {{"listen", "ipv6"}}}});
    ASSERT_EQ(run(fake, "velmarin", {"gateway", "start"}).exit_code, 0);
    ASSERT_TRUE(eventually([&] { return status_at(v6(port)) == 200; }));
    // Asked after IPv6 has answered, so silence here means that IPv4 is not served, not that the
    // server is still starting.
    EXPECT_EQ(status_at(v4(port)), std::nullopt);
}

TEST_F(FakeVelmarinTest, ForegroundGatewayServesOnItsPortAndEndsEarlyWhenAsked) {
    std::uint16_t other = testing::free_gateway_port();
    // The list gives the first run a gateway that serves with 500, and the second one that ends
    // after 50 ms with code 7.
    fake.on("gateway run",
            Json::array({{{"gateway", {{"listen", "ipv4"}, {"answer", 500}}}},
                         {{"gateway", {{"exitAfterMs", 50}, {"exitCode", 7}, {"exitStderr", "boom\n"}}}}}));
    // Serving: run it in the background of this test and look at the port.
    std::thread serving([&] { run(fake, "velmarin", {"gateway", "run", "--port", std::to_string(other)}); });
    EXPECT_TRUE(eventually([&] { return status_at(v4(other)) == 500; }));
    // Must come before join(): the thread is inside run_program, which returns once the gateway
    // has ended.
    EXPECT_TRUE(fake.end_all());
    serving.join();

    auto early = run(fake, "velmarin", {"gateway", "run", "--port", std::to_string(other)});
    EXPECT_EQ(early.exit_code, 7);
    EXPECT_EQ(early.err, "boom\n");
    // TearDown looks at `port` alone, so this second port is checked here.
    EXPECT_TRUE(eventually([&] { return !testing::port_listening(other); }));
}

TEST_F(FakeVelmarinTest, ForegroundGatewayOnAHeldPortFailsWithItsError) {
    // Holds the port for the whole case, so the gateway's own attempt to listen has to fail.
    testing::SilentListener held(port);
    auto result = run(fake, "velmarin", {"gateway", "run", "--port", std::to_string(port)});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("EADDRINUSE"), std::string::npos) << result.err;
}

TEST_F(FakeVelmarinTest, ASilentGatewayAcceptsAndNeverAnswers) {
    fake.on("gateway start", {{"gateway", {{"answer", "never"}}}});
    ASSERT_EQ(run(fake, "velmarin", {"gateway", "start"}).exit_code, 0);
    // First shows that the port is open, so the missing status below comes from silence and not
    // from a refused connection.
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    EXPECT_EQ(status_at(v4(port)), std::nullopt);
}

// Stands outside the fixture because it needs a short lifetime of its own, and nothing here calls
// end_all(): the processes must end by themselves.
TEST(FakeVelmarinLifetime, EndsEveryProcessOfItsOwnAfterItsLifetime) {
    testing::TempDir root;
    std::uint16_t port = testing::free_gateway_port();
    FakeVelmarin fake(root.path(), port, /*lifetime_ms=*/1500);
    fake.on("doctor", {{"hang", true}});
    ASSERT_EQ(run(fake, "velmarin", {"gateway", "start"}).exit_code, 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));

    auto start = std::chrono::steady_clock::now();
    auto hung = run(fake, "velmarin", {"doctor"});
    // The hung command comes back with 124 once its 1.5 s are over. The 10 s bound leaves room for
    // a slow machine while still catching a lifetime that is ignored.
    EXPECT_EQ(hung.exit_code, 124);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(eventually([&] { return !testing::port_listening(port); }));
    EXPECT_TRUE(fake.running_processes().empty());
}

}  // namespace
}  // namespace velmarinx
