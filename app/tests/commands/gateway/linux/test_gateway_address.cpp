/*
 * Covers how the dashboard's address is built and how a running gateway is detected. The address
 * is tested in layers: first the plain function that turns a base address and a configuration text
 * into a URL, then the reading of the real file around it, with the port's holder passed in as
 * known. The probe is tested against gateways of the fake that listen, answer, delay or stay
 * silent as each case asks. Whatever goes wrong with the configuration, the result falls back to
 * the bare address instead of an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/gateway/gateway_address.hpp"
#include "testing/fixture_server.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/named_pipe.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::elapsed_seconds;
using testing::eventually;

// Used as text alone; the tests built on it open no connection.
const std::string kBase = "http://127.0.0.1:18789";

struct ConfigCase {
    std::string label;
    // No value means there is no file, which is distinct from an empty file, though both lead to
    // the bare address.
    std::optional<std::string> text;
    std::string expected;
};

class DashboardAddress : public ::testing::TestWithParam<ConfigCase> {};

// Works on strings only, so odd contents can be tried without touching the disk.
TEST_P(DashboardAddress, FollowsTheTokenInTheConfiguration) {
    EXPECT_EQ(dashboard_url_for(kBase, GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, DashboardAddress,
    ::testing::Values(
        ConfigCase{"no_file", std::nullopt, kBase}, ConfigCase{"empty_file", "", kBase},
        ConfigCase{"not_json", "gateway: token", kBase},
        ConfigCase{"token", R"({"gateway":{"auth":{"token":"abc123"}}})", kBase + "/#token=abc123"},
        ConfigCase{"empty_token", R"({"gateway":{"auth":{"token":""}}})", kBase + "/#token="},
        ConfigCase{"token_needing_escapes_kept_as_stored", R"({"gateway":{"auth":{"token":"a&b c#d%20?"}}})",
                   kBase + "/#token=a&b c#d%20?"},
        ConfigCase{"json_escapes_decoded", R"({"gateway":{"auth":{"token":"a\u0026\"b\\"}}})",
                   kBase + "/#token=a&\"b\\"},
        ConfigCase{"whitespace_around", " \t\r\n{\"gateway\":{\"auth\":{\"token\":\"t\"}}}\n ",
                   kBase + "/#token=t"},
        ConfigCase{"other_keys_beside",
                   R"({"models":{},"gateway":{"mode":"local","auth":{"token":"t","x":1}}})",
                   kBase + "/#token=t"},
        ConfigCase{"token_a_number", R"({"gateway":{"auth":{"token":12345}}})", kBase},
        ConfigCase{"token_null", R"({"gateway":{"auth":{"token":null}}})", kBase},
        ConfigCase{"token_an_object", R"({"gateway":{"auth":{"token":{"value":"t"}}}})", kBase},
        ConfigCase{"no_token_key", R"({"gateway":{"auth":{}}})", kBase},
        ConfigCase{"gateway_an_array", R"({"gateway":[{"auth":{"token":"t"}}]})", kBase},
        ConfigCase{"root_an_array", R"([{"gateway":{"auth":{"token":"t"}}}])", kBase},
        ConfigCase{"text_after_the_value", R"({"gateway":{"auth":{"token":"t"}}} x)", kBase},
        ConfigCase{"two_values", R"({"gateway":{"auth":{"token":"t"}}}{})", kBase},
        ConfigCase{"byte_order_mark", "\xEF\xBB\xBF{\"gateway\":{\"auth\":{\"token\":\"t\"}}}", kBase},
        ConfigCase{"invalid_utf8_outside_the_token",
                   "{\"gateway\":{\"auth\":{\"token\":\"t\"}},\"x\":\"\xff\"}", kBase},
        ConfigCase{"comment", "{\"gateway\":{\"auth\":{\"token\":\"t\"}}} // note", kBase},
        ConfigCase{
            "nested_64_levels",
            R"({"gateway":{"auth":{"token":"t"}},"x":)" + std::string(63, '[') + std::string(63, ']') + "}",
            kBase + "/#token=t"},
        ConfigCase{
            "nested_past_64_levels",
            R"({"gateway":{"auth":{"token":"t"}},"x":)" + std::string(64, '[') + std::string(64, ']') + "}",
            kBase}),
    testing::ParamLabel());

// A context left at its defaults uses port 18789; setting gateway_port changes the port and leaves
// the host alone.
TEST(GatewayBaseUrl, IsTheFixedAddressOnTheProductionPort) {
    CommandContext context;
    EXPECT_EQ(gateway_base_url(context), "http://127.0.0.1:18789");
    context.gateway_port = 40123;
    EXPECT_EQ(gateway_base_url(context), "http://127.0.0.1:40123");
}

// How the file is read, for a port our own gateway holds (who holds it is tested apart).
class DashboardFile : public testing::GatewayFixture {};

// Passing PortHolder::Us stands in for a running gateway, so nothing has to listen here.
TEST_F(DashboardFile, ReadsTheFileAnewAtEveryCallAndLeavesItAsItWas) {
    auto& ctx = context();
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url());

    const std::string stored = "{\"gateway\":{\"auth\":{\"token\":\"s3cr&t\"}}}\n";
    testing::write_file(config_file(), stored);
    // Taken after the write and compared after the call, to show that the file isn't written back,
    // even with identical contents.
    auto written = std::filesystem::last_write_time(config_file());
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url() + "/#token=s3cr&t");
    EXPECT_EQ(testing::read_file(config_file()), stored);
    EXPECT_EQ(std::filesystem::last_write_time(config_file()), written);

    testing::write_file(config_file(), "{\"gateway\":{\"auth\":{\"token\":\"next\"}}}");
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url() + "/#token=next");
    testing::write_file(config_file(), "");
    // A token remembered from the previous call would show up here, as the file is now empty.
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url());
    EXPECT_EQ(testing::read_file(config_file()), "");
}

// What stands at the file's name may be no configuration at all: a named pipe no writer ever
// opens, a link to an endless device, a file far too large. Each is read as no file, at once.
TEST_F(DashboardFile, AnythingButARegularFileOfAConfigurationsSizeIsTheBareAddress) {
    auto& ctx = context();
    // Left open inside the "pad" string, so that each use below can add padding and close it into
    // valid JSON.
    const std::string token = R"({"gateway":{"auth":{"token":"t"}},"pad":")";
    {
        // Opening a named pipe for reading normally blocks until a writer appears. The pipe
        // reports whether it had to free a reader stuck that way, and the answer must be no.
        testing::NamedPipe pipe(config_file());
        EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url());
        EXPECT_FALSE(pipe.had_to_release_a_reader());
    }
    std::filesystem::remove(config_file());
    std::filesystem::create_symlink("/dev/zero", config_file());
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url());
    // Removes the link itself. Without this the next write would follow it to the device instead
    // of creating a regular file.
    std::filesystem::remove(config_file());
    // Valid JSON with a good token, but a little over 1 MiB with the text around the padding, so
    // its size is the one reason to ignore it.
    testing::write_file(config_file(), token + std::string(1024 * 1024, 'x') + "\"}");
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url());
    // The same text without the padding gives the token, which shows that the contents were not
    // what got the large file refused.
    testing::write_file(config_file(), token + "\"}");
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url() + "/#token=t");
}

TEST_F(DashboardFile, WithoutAHomeFolderIsTheBareAddress) {
    auto& ctx = context();
    testing::write_file(config_file(), "{\"gateway\":{\"auth\":{\"token\":\"t\"}}}");
    // The file exists with a valid token, but its path can't be worked out without a home folder,
    // and that counts as having no file.
    ctx.os.folders = std::make_shared<testing::NoHomeFolders>();
    EXPECT_EQ(dashboard_url(ctx, PortHolder::Us), base_url());
}

// The probe against gateways of the fake, started as Velmarin's background service.
struct GatewayProbeCase {
    std::string label;
    // An empty object starts a gateway with the fake's default behaviour, which differs from null.
    Json gateway;  // what the fake's service does; null: nothing is started
    bool up;
};

class Probe : public testing::GatewayFixture, public ::testing::WithParamInterface<GatewayProbeCase> {};

// An answer of whatever status shows that a gateway is up, and one address answering is enough.
TEST_P(Probe, CountsAnyAnswerOnEitherAddress) {
    auto& ctx =
        context(0.5, testing::kLimitsRunOut);  // the probe's limit: 1 s, as the cases need it to run out
    if (!GetParam().gateway.is_null()) {
        // The behaviour is registered before the start command, as that call is what reads it and
        // launches the gateway.
        fake.on("gateway start", {{"gateway", GetParam().gateway}});
        ASSERT_EQ(velmarin({"gateway", "start"}), 0);
        ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    }
    // Started after the gateway listens, so its launch time isn't counted. Two requests made one
    // after the other could take 2 s when both run out, which the 1.8 s bound below would catch.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(probe_gateway(ctx), GetParam().up);
    // Both requests run at once: never much more than one limit.
    EXPECT_LT(elapsed_seconds(start), 1.8);
}

// With the limit at 1 s, an answer after 1500 ms comes too late and one after 750 ms is in time.
// In the last case IPv4 refuses at once while IPv6 is still working, so the early refusal must not
// settle the result. The 302 counts as an answer in itself, without its target being requested.
INSTANTIATE_TEST_SUITE_P(
    Gateways, Probe,
    ::testing::Values(GatewayProbeCase{"nothing_listening", nullptr, false},
                      GatewayProbeCase{"both_addresses", Json::object(), true},
                      GatewayProbeCase{"ipv4_only", {{"listen", "ipv4"}}, true},
                      GatewayProbeCase{"ipv6_only", {{"listen", "ipv6"}}, true},
                      GatewayProbeCase{"status_404", {{"answer", 404}}, true},
                      GatewayProbeCase{"status_500", {{"answer", 500}}, true},
                      GatewayProbeCase{"redirect_not_followed", {{"answer", 302}}, true},
                      GatewayProbeCase{"accepts_and_never_answers", {{"answer", "never"}}, false},
                      GatewayProbeCase{"answers_after_the_limit", {{"answerAfterMs", 1500}}, false},
                      GatewayProbeCase{"one_refuses_the_other_answers_late",
                                       {{"listen", "ipv6"}, {"answerAfterMs", 750}},
                                       true}),
    testing::ParamLabel());

// The fast refusal on IPv4 comes long before the answer on IPv6, and the probe has to wait for the
// latter.
TEST_F(Probe, WaitsForTheSlowerAddressAndStillAnswersUp) {
    auto& ctx = context(0.5);
    fake.on("gateway start", {{"gateway", {{"listen", "ipv6"}, {"answerAfterMs", 700}}}});
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(probe_gateway(ctx));
    // The lower bound shows that the result rests on the delayed answer and not on the port merely
    // accepting connections. It sits 50 ms under the delay to leave room for timer differences.
    EXPECT_GE(elapsed_seconds(start), 0.65);
}

// A proxy can't be expected to reach this machine's loopback, so the probe must connect directly
// even when the environment names one. NO_PROXY is emptied to make sure that no exemption set
// there hides a request going through the proxy.
TEST_F(Probe, GoesPastAProxyForTheLoopback) {
    auto& ctx = context(0.5);
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    // The client reads the proxy of this process's environment: a proxy that refuses everything.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(testing::closed_port());
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::setenv("HTTP_PROXY", proxy.c_str(), 1);
    ::setenv("ALL_PROXY", proxy.c_str(), 1);
    ::setenv("NO_PROXY", "", 1);
    // Kept in a variable so that the environment is cleared before the result is checked, and
    // later tests in this process don't see the dead proxy.
    bool up = probe_gateway(ctx);
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("ALL_PROXY");
    ::unsetenv("NO_PROXY");
    EXPECT_TRUE(up);
}

}  // namespace
}  // namespace velmarinx
