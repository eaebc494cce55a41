#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/text.hpp"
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
    // With `real_opener`, addresses go to the xdg-open found on the program's PATH, not to a record.
    testing::ProgramRun invoke(const std::string& command, double scale = 0.5, bool real_opener = false) {
        Json profile = {{"timeScale", scale},
                        {"limitFloorMs", testing::kBusyMachineFloor.count()},
                        {"gatewayPort", port},
                        {"machineEnvironmentFile", (root / "etc/environment").string()}};
        if (!real_opener) profile["openedUrlsFile"] = (root / "opened-urls.txt").string();
        testing::write_file(root / "profile.json", profile.dump());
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

// A browser as confined as a snap's or a Flatpak's: its own empty /tmp, the home folder's hidden
// folders out of its sight, the machine's network shared. It follows redirects as a browser does
// (a fragment kept unless the new address brings its own) and prints the status and the address
// it arrived at.
constexpr const char* kConfinedBrowser = R"(
import sys, http.client, urllib.parse
url = sys.argv[1]
for _ in range(10):
    parts = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=20)
    connection.request("GET", (parts.path or "/") + ("?" + parts.query if parts.query else ""))
    response = connection.getresponse()
    response.read()
    location = response.getheader("Location")
    if response.status in (301, 302, 303, 307, 308) and location:
        following = urllib.parse.urljoin(url, location)
        if "#" not in location and parts.fragment:
            following = urllib.parse.urldefrag(following)[0] + "#" + parts.fragment
        url = following
        continue
    print(response.status, url)
    break
)";

// Another local user who reads the opener's command line and fetches the address on it, following
// nothing; prints the whole answer, or what kept it from one.
constexpr const char* kOtherUser = R"(
import sys, http.client, urllib.parse
try:
    arguments = open("/proc/%s/cmdline" % sys.argv[1], "rb").read().split(b"\0")
    parts = urllib.parse.urlsplit(arguments[-2].decode())
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=20)
    connection.request("GET", parts.path or "/")
    response = connection.getresponse()
    print(response.status, response.getheaders(), response.read())
except Exception as error:
    print("no answer:", repr(error))
)";

class ConfinedBrowser : public InvokeGateway, public ::testing::WithParamInterface<bool> {
  protected:
    // The opener: another user reads it first or afterwards (GetParam() true: first).
    void write_opener() {
        const std::string other =
            "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '" +
            std::string(kOtherUser) + "' $$ >> '" + (root / "other-user.txt").string() + "'\n";
        testing::write_tool(
            fake.bin_dir(), "xdg-open",
            (GetParam() ? other : "") +
                // Opened before /tmp is covered: the record lies under it.
                "exec 3>'" + (root / "arrived.txt").string() +
                "'\n"
                "/usr/bin/unshare --mount --propagation private /bin/sh -c '"
                "for d in \"$HOME\"/.[!.]*; do [ -d \"$d\" ] && /bin/mount -t tmpfs tmpfs \"$d\"; done; "
                "/bin/mount -t tmpfs tmpfs /tmp && [ -z \"$(ls -A /tmp)\" ] && "
                "exec /usr/bin/python3 -c \"$1\" \"$2\" >&3' sh '" +
                std::string(kConfinedBrowser) + "' \"$1\"\n" + (GetParam() ? "" : other));
    }
};

// The dashboard's address reaches a confined browser through this program, which waits for the
// fetch; its token stands on no command line; another user who reads the opener's command line
// and fetches the address gets no token, before or after the browser.
TEST_P(ConfinedBrowser, ArrivesAtTheTokenedDashboardWhichNoOtherUserLearns) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a private mount namespace and act as nobody";
    const std::string token = "tok-confined-4f9a2c7e51";
    testing::write_file(root / "etc/environment", "");
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":")" + token + R"("}}})");
    write_opener();

    std::atomic<bool> launching = true;
    std::vector<std::string> exposed;
    std::thread sampler([&] {
        while (launching) {
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                const std::string name = entry.path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos) continue;
                const std::string arguments = testing::read_file(entry.path() / "cmdline");
                if (arguments.find("confined-4f9a") != std::string::npos) exposed.push_back(arguments);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto launched = invoke("launch_velmarin", 0.5, /*real_opener=*/true);
    launching = false;
    sampler.join();

    ASSERT_EQ(launched.exit_code, 0) << launched.err;
    EXPECT_EQ(launched.out, "ok \"" + base_url() + "/#token=" + token + "\"\n");
    // The program ends once the browser has fetched its hand-off; the browser's own record of
    // where it arrived follows the redirect's second fetch, which may come after.
    const std::string arrived = "200 " + base_url() + "/#token=" + token + "\n";
    EXPECT_TRUE(eventually([&] { return testing::read_file(root / "arrived.txt") == arrived; }))
        << testing::read_file(root / "arrived.txt");
    EXPECT_TRUE(exposed.empty()) << exposed.front();
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(root / "other-user.txt"); }));
    EXPECT_TRUE(eventually([&] { return !testing::read_file(root / "other-user.txt").empty(); }));
    const std::string other = testing::read_file(root / "other-user.txt");
    EXPECT_EQ(other.find("confined-4f9a"), std::string::npos) << other;
    // First: refused, the hand-off left for the browser; afterwards: nothing listens any more.
    EXPECT_TRUE(other.starts_with(GetParam() ? "403 " : "no answer:")) << other;
    ASSERT_EQ(velmarin({"gateway", "stop"}), 0);
}

INSTANTIATE_TEST_SUITE_P(OtherUser, ConfinedBrowser, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& first) {
                             return first.param ? "fetching_first" : "fetching_afterwards";
                         });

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
