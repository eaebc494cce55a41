/*
 * Checks that the test profile and the environment steer the program's network requests, using an
 * HTTPS server on the loopback address. Each test passes its endpoints to profile_env(), which
 * writes the profile and returns the variable naming it, then runs one command with that
 * environment and reads the answer. The profile also carries the server's CA file, without which
 * its certificate would not be accepted.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/json.hpp"
#include "testing/fixture_server.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::closed_port;
using testing::FixtureServer;
using testing::run_program;
using testing::TempDir;

class InvokeNetwork : public ::testing::Test {
  protected:
    // The /status/ addresses used further down are not in this table; the fixture server answers
    // them by itself.
    InvokeNetwork()
        : server_(Json{{"/site/version.json",
                        {{"status", 200}, {"body", R"({"version":"0.9.0","release_notes":"r"})"}}}}) {}

    std::map<std::string, std::string> profile_env(const Json& endpoints) {
        Json profile = {{"caFile", server_.ca_file()}, {"endpoints", endpoints}};
        const auto path = (dir_ / "profile.json").string();
        // The temporary stream closes at the end of this statement, so the profile is complete on
        // disk before the child process opens it.
        std::ofstream(path) << profile.dump();
        return {{"VELMARINX_TEST_PROFILE", path}};
    }

    FixtureServer server_;
    TempDir dir_;
};

TEST_F(InvokeNetwork, ProfilePointsTheUpdateCheckAtTheTestSiteAndTrustsItsCa) {
    // The program appends /version.json to the site's address, which leads to the entry in the
    // constructor. The served body holds no download address, so the site itself is answered as
    // download_url. 0.4.5 is not served either and has to follow the program's own version.
    auto env = profile_env({{"makerSite", server_.https_url("/site")}});
    auto run = run_program(testing::kInvoke, {"check_app_update"}, env);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              R"(ok {"has_update":true,"current_version":"0.4.5","latest_version":"0.9.0","download_url":")" +
                  server_.https_url("/site") + R"(","release_notes":"r"})" + "\n");
}

TEST_F(InvokeNetwork, ProfileReplacesTheSpeedTestSites) {
    // tsinghua is the one site that answers 200. It stands third here but must come first in the
    // reply, which shows that reachable sites are sorted ahead of the others.
    auto env = profile_env({{"speedTestSite.aliyun", server_.https_url("/status/404")},
                            {"speedTestSite.tencent", server_.https_url("/status/404")},
                            {"speedTestSite.tsinghua", server_.https_url("/status/200")},
                            {"speedTestSite.huawei", server_.https_url("/status/404")}});
    auto run = run_program(testing::kInvoke, {"test_mirrors"}, env);
    // rfind with position 0 tests for a prefix. It must hold before the parse, which cuts off the
    // three characters of "ok ".
    ASSERT_EQ(run.out.rfind("ok ", 0), 0u) << run.out << run.err;
    Json reply = Json::parse(run.out.substr(3));
    ASSERT_EQ(reply.size(), 4u);
    EXPECT_EQ(reply[0]["name"], "tsinghua");
    EXPECT_EQ(reply[0]["reachable"], true);
    EXPECT_EQ(reply[1]["name"], "aliyun");
}

TEST_F(InvokeNetwork, LoopbackRequestsBypassTheProxyOfTheEnvironment) {
    auto env = profile_env(Json::object());
    // Nothing listens on this port, so a request sent through the proxy would fail and an ok
    // answer means the proxy was bypassed.
    const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(closed_port());
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"})
        env[name] = dead_proxy;
    // Cleared so that an exemption already set on the machine cannot make the test pass in place
    // of the program's own rule.
    env["no_proxy"] = "";
    env["NO_PROXY"] = "";
    auto run =
        run_program(testing::kInvoke,
                    {"test_mirror_latency", Json({{"url", server_.https_url("/status/200")}}).dump()}, env);
    EXPECT_EQ(run.out.rfind("ok ", 0), 0u) << run.out << run.err;
}

}  // namespace
}  // namespace velmarinx
