#include <gtest/gtest.h>

#include <unistd.h>

#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/linux/run_program.hpp"

namespace velmarinx {
namespace {

using testing::eventually;

// The gateway commands through the program's own dispatch, with a test profile that moves the
// gateway to a port of the test's and scales the pauses.
class InvokeGateway : public testing::GatewayFixture {
  protected:
    testing::ProgramRun invoke(const std::string& command, double scale = 0.5) {
        testing::write_file(root / "profile.json",
                            Json{{"timeScale", scale},
                                 {"limitFloorMs", testing::kBusyMachineFloor.count()},
                                 {"gatewayPort", port},
                                 {"openedUrlsFile", (root / "opened-urls.txt").string()},
                                 {"machineEnvironmentFile", (root / "etc/environment").string()}}
                                .dump());
        return testing::run_program(testing::kInvoke, {command}, program_environment(root / "profile.json"));
    }
};

TEST_F(InvokeGateway, TheLaunchedGatewayOutlivesTheProgramUntilVelmarinStopsIt) {
    testing::write_file(root / "etc/environment", "");
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"abc"}}})");
    fake.on("gateway start", {{"exit", 1}});
    // The program's own pipes are not held by the gateway: the run ends when the program does.
    auto launched = invoke("launch_velmarin");
    ASSERT_EQ(launched.exit_code, 0) << launched.err;
    EXPECT_EQ(launched.out, "ok \"" + base_url() + "/#token=abc\"\n");
    EXPECT_EQ(opened_urls(), std::vector<std::string>{base_url() + "/#token=abc"});

    auto servers = fake.server_pids();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_TRUE(testing::port_listening(port));
    EXPECT_FALSE(testing::process_ended(servers.front()));

    auto status = invoke("check_velmarin_status");
    EXPECT_EQ(status.out, R"(ok {"installed":true,"running":true,"current_version":"2026.3.1",)"
                          R"("latest_version":"2026.3.1","needs_update":false,"gateway_url":")" +
                              base_url() + "/#token=abc\"}\n");

    auto stopped = invoke("stop_velmarin_gateway");
    EXPECT_EQ(stopped.out, "ok \"Gateway stopped.\\n\"\n");
    EXPECT_TRUE(testing::wait_until_ended(servers.front()));
    EXPECT_TRUE(eventually([&] { return !testing::port_listening(port); }));
}

// Another local user's program on the gateway's port, run for real as uid nobody: it must learn
// nothing of the token, whichever command finds it there.
TEST_F(InvokeGateway, AnotherUsersListenerOnThePortIsHandedNoToken) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a listener as another user";
    testing::write_file(root / "etc/environment", "");
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"abc-secret"}}})");
    testing::OtherUsersListener other(port, root / "socket-table");
    ASSERT_TRUE(other.real());

    auto status = invoke("check_velmarin_status");
    EXPECT_EQ(status.out, R"(ok {"installed":true,"running":false,"current_version":"2026.3.1",)"
                          R"("latest_version":"2026.3.1","needs_update":false,"gateway_url":")" +
                              base_url() + "\"}\n");
    const std::string refused =
        "error \"Another program holds the gateway's port " + std::to_string(port) + ": ";
    auto dashboard = invoke("velmarin_dashboard");
    EXPECT_TRUE(dashboard.out.starts_with(refused)) << dashboard.out;
    auto launched = invoke("launch_velmarin");
    EXPECT_TRUE(launched.out.starts_with(refused)) << launched.out;
    EXPECT_TRUE(opened_urls().empty());
    EXPECT_TRUE(fake.velmarin_calls().empty());
}

TEST_F(InvokeGateway, FailuresArriveAsTheirTexts) {
    testing::write_file(root / "etc/environment", "");
    fake.on("health", {{"exit", 1}, {"stderr", "gateway down\n"}});
    EXPECT_EQ(invoke("velmarin_health").out, "error \"Health check failed: gateway down\\n\"\n");
    fake.on("gateway restart", {{"exit", 2}, {"stdout", "ignored"}});
    EXPECT_EQ(invoke("restart_velmarin_gateway", 0.1).out, "error \"Restart failed: \"\n");
    fake.remove("velmarin");
    EXPECT_EQ(invoke("velmarin_doctor").out, "error \"velmarin is not installed or not in PATH\"\n");
}

}  // namespace
}  // namespace velmarinx
