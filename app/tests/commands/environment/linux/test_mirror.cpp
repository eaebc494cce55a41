/*
 * Checks three commands about download mirrors: listing the configured mirrors, speed-testing a
 * set of sites at once, and timing one URL. Each is run through call_body with a CommandContext,
 * whose endpoints and time limits a test can replace, and the Outcome's JSON is compared. Network
 * cases talk to one https fixture server shared within the process. The ordering of speed results
 * is tested apart on injected latencies, since real timings can't be predicted, and the tests that
 * do use the network check order only as far as timing allows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/build_constants.hpp"
#include "commands/environment/mirror.hpp"
#include "platform/os_layer.hpp"
#include "testing/command_call.hpp"
#include "testing/fixture_server.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using testing::call_body;
using testing::closed_port;
using testing::FixtureServer;

// Built at the first call and kept until the process ends, so tests that need no server don't
// start one, and those that do share the same address and CA file.
FixtureServer& mirror_fixture() {
    static FixtureServer instance;
    return instance;
}

// scale 1: the real 5-second limit, so a loaded machine answers in time; stalls use a smaller one.
CommandContext loopback_context(double scale = 1.0) {
    CommandContext context;
    // The client gets the fixture's own CA file, because the fixture's certificate has to verify
    // before an https request to it can succeed.
    context.http = make_system_http_client_factory(mirror_fixture().ca_file());
    context.limits.scale = scale;
    return context;
}

TEST(FetchMirrorConfig, AnswersTheBuiltInConfigurationFieldsInOrder) {
    Outcome outcome = call_body(fetch_mirror_config, CommandContext{});
    ASSERT_TRUE(outcome.ok());
    // The whole dump is compared as text, so key order and the absence of whitespace count as well
    // as the values. The official registry is spliced in from its constant, which lets that
    // address differ between builds without touching this text.
    const std::string expected =
        R"({"version":1,"updated_at":"",)"
        R"("node_mirrors":[)"
        R"({"name":"mirror.aliyun","url":"https://npmmirror.com/mirrors/node/","enabled":true},)"
        R"({"name":"mirror.tencent","url":"https://mirrors.cloud.tencent.com/nodejs-release/","enabled":true},)"
        R"({"name":"mirror.tsinghua","url":"https://mirrors.tuna.tsinghua.edu.cn/nodejs-release/","enabled":true},)"
        R"({"name":"mirror.huawei","url":"https://repo.huaweicloud.com/nodejs/","enabled":true}],)"
        R"("npm_mirrors":[)"
        R"({"name":"mirror.npmmirror","url":"https://registry.npmmirror.com","enabled":true},)"
        R"({"name":"mirror.tencent","url":"https://mirrors.cloud.tencent.com/npm/","enabled":true},)"
        R"({"name":"mirror.huawei","url":"https://repo.huaweicloud.com/repository/npm/","enabled":true},)"
        R"({"name":"mirror.official","url":")" +
        std::string(kNpmOfficialRegistry) +
        R"(","enabled":true}],)"
        R"("nvm_install_script":"https://gitee.com/mirrors/nvm/raw/master/install.sh",)"
        R"("node_version":null})";
    EXPECT_EQ(outcome.value().dump(), expected);
}

TEST(FetchMirrorConfig, OffersTheMirrorsOfTheContextsEndpoints) {
    // Only a name and a URL are supplied per mirror. The "enabled":true in the expected text is
    // added by the command.
    CommandContext context;
    context.endpoints.node_mirrors = {{"mirror.aliyun", "https://127.0.0.1:4/node/good/"}};
    context.endpoints.npm_mirrors = {{"Loopback", "https://127.0.0.1:5"}};
    Outcome outcome = call_body(fetch_mirror_config, context);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value()["node_mirrors"].dump(),
              R"([{"name":"mirror.aliyun","url":"https://127.0.0.1:4/node/good/","enabled":true}])");
    EXPECT_EQ(outcome.value()["npm_mirrors"].dump(),
              R"([{"name":"Loopback","url":"https://127.0.0.1:5","enabled":true}])");
}

TEST(FetchMirrorConfig, OfficialRegistryIsABareHttpsOrigin) {
    const std::string official(kNpmOfficialRegistry);
    EXPECT_EQ(official.rfind("https://", 0), 0u) << official;
    EXPECT_NE(official.back(), '/');
    EXPECT_EQ(official.find('/', 8), std::string::npos);
}

struct OrderCase {
    std::string label;
    // An empty optional stands for a site that could not be reached. Zero is a real latency and
    // must not be taken for an empty one.
    std::vector<std::optional<std::uint64_t>> latencies;  // in site-table order, named s0, s1, ...
    std::vector<std::string> expected;
};

class MirrorResultOrder : public ::testing::TestWithParam<OrderCase> {};

// Reachability is derived from the latency here, so the two can't contradict each other in a case.
// Names follow the table index, which makes ties visible: for {7, 3, 7, 3} the two 3s come first
// as s1, s3, then the 7s as s0, s2. An unstable sort could swap either pair.
TEST_P(MirrorResultOrder, FastestFirstUnreachableLastStable) {
    const auto& c = GetParam();
    std::vector<MirrorTestResult> results;
    for (std::size_t i = 0; i < c.latencies.size(); ++i)
        results.push_back({"s" + std::to_string(i), "https://s", c.latencies[i], c.latencies[i].has_value()});
    order_mirror_results(results);
    std::vector<std::string> names;
    for (const auto& r : results)
        names.push_back(r.name);
    EXPECT_EQ(names, c.expected);
}

using L = std::optional<std::uint64_t>;
// Traced for fastest_first, {300, 20, 4000, 1}: 1 belongs to s3, 20 to s1, 300 to s0 and 4000 to
// s2, giving s3, s1, s0, s2.
INSTANTIATE_TEST_SUITE_P(
    Injected, MirrorResultOrder,
    ::testing::Values(
        OrderCase{"all_unreachable_keep_table_order", {L{}, L{}, L{}, L{}}, {"s0", "s1", "s2", "s3"}},
        OrderCase{"fastest_first", {L{300}, L{20}, L{4000}, L{1}}, {"s3", "s1", "s0", "s2"}},
        OrderCase{"reachable_before_unreachable", {L{}, L{900}, L{}, L{5}}, {"s3", "s1", "s0", "s2"}},
        OrderCase{"equal_latencies_keep_table_order", {L{7}, L{3}, L{7}, L{3}}, {"s1", "s3", "s0", "s2"}},
        OrderCase{"zero_is_a_latency", {L{}, L{0}}, {"s1", "s0"}}),
    testing::ParamLabel());

NamedAddress site(const std::string& name, const std::string& path) {
    return {name, mirror_fixture().https_url(path)};
}

// Two sites pass and two fail, interleaved in the table. A 405 counts as reachable while a 400
// does not, and a chain of three redirects is followed to its end while a chain of four is given
// up. The failed ones, aliyun at index 0 and tsinghua at index 2, must keep that order behind the
// others.
TEST(TestMirrors, ReachableSitesFirstBy405Or2xx3xxThenTheRestInTableOrder) {
    CommandContext context = loopback_context();
    context.endpoints.speed_test_sites = {site("aliyun", "/status/400"), site("tencent", "/status/405"),
                                          site("tsinghua", "/redirect/4"), site("huawei", "/redirect/3")};
    Outcome outcome = call_body(test_mirrors, context);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const Json& reply = outcome.value();
    ASSERT_EQ(reply.size(), 4u);

    // Which of the two reachable sites is faster changes from run to run, so they are compared as
    // a set. The latency check below it then fixes their order relative to each other.
    std::set<std::string> first_two{reply[0]["name"], reply[1]["name"]};
    EXPECT_EQ(first_two, (std::set<std::string>{"tencent", "huawei"}));
    EXPECT_LE(reply[0]["latency_ms"].get<std::uint64_t>(), reply[1]["latency_ms"].get<std::uint64_t>());
    EXPECT_EQ(reply[2].dump(), R"({"name":"aliyun","url":")" + mirror_fixture().https_url("/status/400") +
                                   R"(","latency_ms":null,"reachable":false})");
    EXPECT_EQ(reply[3]["name"], "tsinghua");
    EXPECT_EQ(reply[3]["latency_ms"], nullptr);
    for (const auto& result : {reply[0], reply[1]}) {
        EXPECT_EQ(result["reachable"], true);
        // Keys are collected in iteration order into a vector, so a reordered object fails here
        // even when it holds the same keys.
        EXPECT_EQ(std::vector<std::string>({"name", "url", "latency_ms", "reachable"}), [&] {
            std::vector<std::string> keys;
            for (auto& [k, v] : result.items())
                keys.push_back(k);
            return keys;
        }());
    }
}

TEST(TestMirrors, AllUnreachableAnswerInTableOrder) {
    // A tenth of the 5-second limit is half a second, which is how long the stalled site may hold
    // up this test.
    CommandContext context = loopback_context(/*scale=*/0.1);
    // Four different failures: two error statuses, a HEAD request that gets no answer, and a port
    // where nothing listens. They must look alike in the reply, with a null latency and the table
    // order kept, and the command as a whole must still succeed.
    context.endpoints.speed_test_sites = {
        site("aliyun", "/status/404"), site("tencent", "/status/500"), site("tsinghua", "/stall-head"),
        NamedAddress{"huawei", "https://127.0.0.1:" + std::to_string(closed_port())}};
    Outcome outcome = call_body(test_mirrors, context);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    std::vector<std::string> names;
    for (const auto& r : outcome.value()) {
        names.push_back(r["name"]);
        EXPECT_EQ(r["latency_ms"], nullptr);
        EXPECT_EQ(r["reachable"], false);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"aliyun", "tencent", "tsinghua", "huawei"}));
}

// Reads the default endpoints without contacting them. The names and their order matter, as the
// order is what unreachable sites fall back to.
TEST(TestMirrors, BuiltInSitesAreTheFourBareOrigins) {
    const auto sites = default_endpoints().speed_test_sites;
    std::vector<std::string> names;
    for (const auto& s : sites) {
        names.push_back(s.name);
        EXPECT_EQ(s.url.rfind("https://", 0), 0u);
        EXPECT_EQ(s.url.find('/', 8), std::string::npos) << s.url;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"aliyun", "tencent", "tsinghua", "huawei"}));
}

struct LatencyCase {
    std::string label;
    // Besides a path, the word "closed" stands for an address on an unused port, and other text is
    // passed on unchanged.
    std::string url;  // a path on the test server when it starts with "/"
    double scale;
    bool answers;            // a number
    // Left empty for failures whose wording comes from the HTTP client; the test then asks just
    // for some text other than the https refusal.
    std::string error_text;  // exact, when set and not answering
};

class TestMirrorLatency : public ::testing::TestWithParam<LatencyCase> {};

// Unlike the site test above, an error status is no failure here: a 404 or 500 still yields a
// time, because the server did answer. What fails is a refused URL, a broken redirect chain, a
// timeout or a missing connection.
TEST_P(TestMirrorLatency, AnswersMillisecondsForAnyStatusOrTheClientError) {
    const auto& c = GetParam();
    std::string url = c.url;
    if (url.rfind("/", 0) == 0) url = mirror_fixture().https_url(url);
    // The port is picked while the test runs rather than in the case table, which keeps the time
    // short in which another program could take it.
    if (url == "closed") url = "https://127.0.0.1:" + std::to_string(closed_port()) + "/";
    Outcome outcome = call_body(test_mirror_latency, loopback_context(c.scale), {{"url", url}});
    if (c.answers) {
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_TRUE(outcome.value().is_number_unsigned()) << outcome.value().dump();
        return;
    }
    ASSERT_FALSE(outcome.ok()) << outcome.value().dump();
    if (!c.error_text.empty()) {
        EXPECT_EQ(outcome.error(), c.error_text);
    } else {
        EXPECT_FALSE(outcome.error().empty());
        // Shows that the URL got past the scheme check and failed later, in the client.
        EXPECT_EQ(outcome.error().find("Only https://"), std::string::npos);
    }
}

const std::string kHttpsOnly = "Only https:// URLs are allowed for mirror testing";

INSTANTIATE_TEST_SUITE_P(
    Urls, TestMirrorLatency,
    ::testing::Values(LatencyCase{"plain_http", "http://127.0.0.1/", 1, false, kHttpsOnly},
                      LatencyCase{"upper_case_scheme", "HTTPS://127.0.0.1/", 1, false, kHttpsOnly},
                      LatencyCase{"shorter_than_the_scheme", "https:/", 1, false, kHttpsOnly},
                      LatencyCase{"empty", "", 1, false, kHttpsOnly},
                      LatencyCase{"scheme_alone_reaches_the_client", "https://", 1, false, ""},
                      LatencyCase{"ok", "/status/200", 1, true, ""},
                      LatencyCase{"not_found_still_times", "/status/404", 1, true, ""},
                      LatencyCase{"server_error_still_times", "/status/500", 1, true, ""},
                      LatencyCase{"three_redirects", "/redirect/3", 1, true, ""},
                      LatencyCase{"four_redirects", "/redirect/4", 1, false, ""},
                      LatencyCase{"redirect_to_plain_http", "/to-http/status/200", 1, false,
                                  "refused a redirect away from https"},
                      LatencyCase{"head_stalls", "/stall-head", 0.1, false, ""},
                      LatencyCase{"closed_port", "closed", 1, false, ""}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
