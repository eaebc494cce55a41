/*
 * Runs the status command against fake velmarin and npm programs and checks the JSON it answers:
 * installed, running, both versions, whether they differ, and the gateway's address. The table
 * drives one parameterized test that compares the whole reply as text. The separate tests cover
 * what a fixed text cannot show: when the token joins the address, who holds the port, whether the
 * two npm queries overlap, and what limits them in time and size. In each test the context is made
 * first, then the fake programs are arranged, then the command runs, because the command works
 * from whatever is set up at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "commands/gateway/gateway_commands.hpp"
#include "testing/fixed_ports.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

using testing::eventually;

// One row of the table. A null arrange leaves the fake programs at their defaults, under which
// velmarin is installed and both npm queries report 2026.3.1, so a row states just what differs
// from that.
struct VelmarinStatusCase {
    std::string label;
    std::function<void(testing::FakeVelmarin&)> arrange;
    bool start_gateway = false;
    Json gateway = Json::object();  // the started gateway's behaviour
    // The reply with "URL" in place of the gateway's base address.
    std::string expected;
};

class VelmarinStatus : public testing::GatewayFixture,
                       public ::testing::WithParamInterface<VelmarinStatusCase> {};

// Replaces the first "URL" and returns text without one unchanged. The search is case-sensitive,
// so the lower-case letters in the key gateway_url are not hit and the marker in its value is.
std::string with_url(std::string text, const std::string& url) {
    auto at = text.find("URL");
    if (at != std::string::npos) text.replace(at, 3, url);
    return text;
}

TEST_P(VelmarinStatus, AnswersTheRecordInItsOrder) {
    context(1.0);
    // A std::function built from nullptr is empty, and calling it would throw, hence the test
    // before the call.
    if (GetParam().arrange) GetParam().arrange(fake);
    if (GetParam().start_gateway) {
        // The behaviour has to be registered before the start command runs, since that run is what
        // brings the gateway up with it.
        fake.on("gateway start", {{"gateway", GetParam().gateway}});
        ASSERT_EQ(velmarin({"gateway", "start"}), 0);
        // Exit code 0 from the start command does not mean the port is open yet. Without this wait
        // the status could be asked too early and report running as false.
        ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    }
    Outcome outcome = run(check_velmarin_status);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // Comparing the dumped text instead of parsed values makes the order of the keys part of the
    // check.
    EXPECT_EQ(outcome.value().dump(), with_url(GetParam().expected, base_url()));
}

// Builds the fake's answer to the listing query. The inner object is dumped to a string because
// npm's output is text, which the command has to parse itself. The result is still an object, so a
// row can add an exit code or error output to it.
Json npm_list(const std::string& version) {
    return {{"stdout", Json{{"dependencies", {{"velmarin", {{"version", version}}}}}}.dump()}};
}

// The rows together fix the rule for needs_update: it is true when both versions are known and
// their texts differ, in whichever direction, and false as soon as either is null. Adjacent string
// literals join into one expected text.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmarinStatus,
    ::testing::Values(
        VelmarinStatusCase{
            "installed_running_up_to_date", nullptr, true, Json::object(),
            R"({"installed":true,"running":true,"current_version":"2026.3.1","latest_version":"2026.3.1",)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "newer_in_the_registry",
            [](auto& fake) {
                // The line feed is trimmed, leaving 2026.4.0 against the installed 2026.3.1, so an
                // update is reported.
                fake.on("npm view", {{"stdout", "2026.4.0\n"}});
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":"2026.3.1","latest_version":"2026.4.0",)"
            R"("needs_update":true,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "installed_newer_than_the_registry_also_counts",
            [](auto& fake) { fake.on("npm list", npm_list("2027.1.0")); }, false, Json::object(),
            R"({"installed":true,"running":false,"current_version":"2027.1.0","latest_version":"2026.3.1",)"
            R"("needs_update":true,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "not_installed", [](auto& fake) { fake.remove("velmarin"); }, false, Json::object(),
            R"({"installed":false,"running":false,"current_version":null,"latest_version":"2026.3.1",)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "npm_missing", [](auto& fake) { fake.remove("npm"); }, false, Json::object(),
            R"({"installed":true,"running":false,"current_version":null,"latest_version":null,)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "listing_failing_with_the_version_still_used",
            [](auto& fake) {
                // The listing's exit code does not decide: output that parses and holds the
                // version is used although npm failed. The view query is treated the other way
                // round, as the view_failing row shows.
                Json listing = npm_list("2026.3.1");
                listing["exit"] = 1;
                listing["stderr"] = "npm error code ELSPROBLEMS\n";
                fake.on("npm list", listing);
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":"2026.3.1","latest_version":"2026.3.1",)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "listing_an_empty_object",
            [](auto& fake) {
                // Valid JSON without a dependencies entry gives a null version, not a failed
                // command.
                fake.on("npm list", {{"stdout", "{}\n"}});
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":null,"latest_version":"2026.3.1",)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "listing_a_version_that_is_no_text",
            [](auto& fake) {
                // A number is not turned into the text "3"; a version of another type counts as
                // unknown.
                fake.on("npm list", {{"stdout", R"({"dependencies":{"velmarin":{"version":3}}})"}});
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":null,"latest_version":"2026.3.1",)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "listing_keeps_blanks_the_view_is_trimmed",
            [](auto& fake) {
                // The listed version is taken exactly as it stands in the JSON. With its leading
                // blank it differs from the trimmed "2026.3.1" of the view, so needs_update
                // becomes true although the numbers agree.
                fake.on("npm list", npm_list(" 2026.3.1"));
                fake.on("npm view", {{"stdout", "\n 2026.3.1 \r\n"}});
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":" 2026.3.1","latest_version":"2026.3.1",)"
            R"("needs_update":true,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "view_failing",
            [](auto& fake) {
                // The output looks usable, but the exit code 1 discards it, so the latest version
                // is null and no update is reported.
                fake.on("npm view", {{"exit", 1}, {"stdout", "2026.4.0\n"}});
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":"2026.3.1","latest_version":null,)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "view_printing_only_blanks",
            [](auto& fake) {
                // Nothing is left after trimming, and that is answered as null, not as an empty
                // string.
                fake.on("npm view", {{"stdout", " \n\t\n"}});
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":"2026.3.1","latest_version":null,)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "view_invalid_utf8_replaced",
            [](auto& fake) {
                // Hex lets the fake print a byte that is not valid UTF-8. The reply carries the
                // replacement character in its place, written in the expected text as an ordinary
                // literal because raw strings do not process escapes.
                fake.on("npm view", {{"stdoutHex", "322e30ff0a"}});
            },
            false, Json::object(),
            R"({"installed":true,"running":false,"current_version":"2026.3.1","latest_version":"2.0)"
            "\xEF\xBF\xBD"
            R"(","needs_update":true,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "gateway_answering_500_runs",
            nullptr,
            true,
            {{"answer", 500}},
            R"({"installed":true,"running":true,"current_version":"2026.3.1","latest_version":"2026.3.1",)"
            R"("needs_update":false,"gateway_url":"URL"})"},
        VelmarinStatusCase{
            "gateway_only_on_ipv6_does_not_run",
            nullptr,
            true,
            {{"listen", "ipv6"}},
            R"({"installed":true,"running":false,"current_version":"2026.3.1","latest_version":"2026.3.1",)"
            R"("needs_update":false,"gateway_url":"URL"})"}),
    testing::ParamLabel());

// Asks twice around the gateway's start, with the same stored token: the address is bare before it
// and carries the token after it. Tests defined with TEST_F on this class must not call GetParam,
// which has a value only inside TEST_P.
TEST_F(VelmarinStatus, CarriesTheTokenForOurGatewayAndLeavesTheConfigurationAlone) {
    context(0.5);
    // The ampersand shows that the token goes into the address as stored, without
    // percent-encoding.
    const std::string stored = R"({"gateway":{"auth":{"token":"t&k"}}})";
    testing::write_file(config_file(), stored);
    // Nothing on the port yet: no gateway of ours to hand the token to.
    Outcome stopped = run(check_velmarin_status);
    ASSERT_TRUE(stopped.ok());
    EXPECT_EQ(stopped.value()["gateway_url"], base_url());

    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    Outcome outcome = run(check_velmarin_status);
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.value()["running"].get<bool>());
    EXPECT_EQ(outcome.value()["gateway_url"], base_url() + "/#token=t&k");
    // Equal text proves that asking for the status neither rewrites nor reformats the
    // configuration.
    EXPECT_EQ(testing::read_file(config_file()), stored);
}

TEST_F(VelmarinStatus, AnotherUsersListenerOnThePortIsNotRunningAndGetsNoToken) {
    auto& ctx = context(0.5);
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"secret-token"}}})");
    // The listener stays alive until the end of the test, so the port is held while the command
    // runs.
    testing::OtherUsersListener other(port, root / "socket-table");
    // Replaces the context's port lookup before the run, so the holder is reported from the
    // listener's own socket table.
    ctx.os.ports = other.ports();
    Outcome outcome = run(check_velmarin_status);
    ASSERT_TRUE(outcome.ok());
    EXPECT_FALSE(outcome.value()["running"].get<bool>());
    EXPECT_EQ(outcome.value()["gateway_url"], base_url());
}

// The port found free just after the gateway answered (it went in between): the answer counts,
// and the address carries no token.
TEST_F(VelmarinStatus, AnAnswerCountsWhenThePortIsFoundFreeAfterIt) {
    auto& ctx = context(0.5);
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"secret-token"}}})");
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    ASSERT_TRUE(eventually([&] { return testing::port_listening(port); }));
    // From here the lookup says that nobody holds the port, while the real gateway still answers
    // on it. That reproduces the in-between moment without having to hit it by timing.
    ctx.os.ports = std::make_shared<testing::FixedPorts>(PortHolder::Nobody);
    Outcome outcome = run(check_velmarin_status);
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.value()["running"].get<bool>());
    EXPECT_EQ(outcome.value()["gateway_url"], base_url());
}

TEST_F(VelmarinStatus, RunsOnlyTheViewQueryWhenNotInstalledAndBothAtOnceOtherwise) {
    context(1.0);
    // Each query answers only once the other has started too: run one after the other, the first
    // would end only at its wait's limit, after the second's start.
    fake.on("npm list", {{"stdout", "{}"}, {"awaitCall", "npm view"}});
    fake.on("npm view", {{"stdout", "1.0.0\n"}, {"awaitCall", "npm list"}});
    ASSERT_TRUE(run(check_velmarin_status).ok());
    std::vector<testing::FakeCall> queries;
    // Other npm calls that begin with "config" are left out, so the count below covers just the
    // two queries.
    for (const auto& call : fake.calls())
        if (call.name == "npm" && call.argv.front() != "config") queries.push_back(call);
    ASSERT_EQ(queries.size(), 2u);
    // Two spans overlap when each starts before the other ends: 0 to 50 and 10 to 60 do, since 0 <
    // 60 and 10 < 50. Both comparisons are needed, as one alone also holds for runs in sequence.
    EXPECT_LT(queries[0].start_ms, *queries[1].end_ms);
    EXPECT_LT(queries[1].start_ms, *queries[0].end_ms);
    std::vector<std::vector<std::string>> argvs = {queries[0].argv, queries[1].argv};
    // Queries started together may be recorded in either order; sorting puts "list" before "view".
    std::sort(argvs.begin(), argvs.end());
    EXPECT_EQ(argvs, (std::vector<std::vector<std::string>>{{"list", "-g", "velmarin", "--depth=0", "--json"},
                                                            {"view", "velmarin", "version"}}));

    fake.remove("velmarin");
    // The record of calls keeps growing through the test, so the second half counts from here.
    // Exactly one more call means no listing and no other program either.
    std::size_t before = fake.calls().size();
    ASSERT_TRUE(run(check_velmarin_status).ok());
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().argv, (std::vector<std::string>{"view", "velmarin", "version"}));
}

TEST_F(VelmarinStatus, GivesUpAQueryPastItsLimitWithoutEndingIt) {
    context(0.2, testing::kLimitsRunOut);  // the npm limit: 1 s
    fake.on("npm view", {{"hang", true}});
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = run(check_velmarin_status);
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.value()["latest_version"].is_null());
    EXPECT_FALSE(outcome.value()["needs_update"].get<bool>());
    // Four seconds leaves a slow machine room above the one-second limit, yet would still catch a
    // command that waits for the hanging query.
    EXPECT_LT(testing::elapsed_seconds(start), 4.0);
    // Not ended by the command: once it has started, it is still there.
    auto view = [&]() -> std::optional<testing::FakeCall> {
        // The calls are read afresh each time, so the polling below sees a start that is recorded
        // late.
        for (const auto& call : fake.calls())
            if (call.argv.front() == "view") return call;
        return std::nullopt;
    };
    // The command may give up before the fake has recorded its start, so the record is waited for
    // before its process is looked at.
    ASSERT_TRUE(eventually([&] { return view().has_value(); }));
    EXPECT_FALSE(testing::process_ended(view()->pid));
}

// An npm that prints without end fills neither the answer nor the memory: each query keeps its
// first 64 KiB, as every child's answer does.
TEST_F(VelmarinStatus, KeepsNoMoreThan64KiBOfEitherQuery) {
    context(1.0);
    fake.on("npm view", {{"stdoutBytes", 1 << 20}});
    // The version stands well inside the first 64 KiB, followed by an open string that the filler
    // runs on in. The cut leaves that string unclosed, so parsing fails and the version is lost
    // with it.
    fake.on("npm list", {{"stdout", R"({"dependencies":{"velmarin":{"version":"2026.3.1"}},"x":")"},
                         {"stdoutBytes", 1 << 20}});
    Outcome outcome = run(check_velmarin_status);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // The fake prints 1 MiB, sixteen times what is kept.
    EXPECT_EQ(outcome.value()["latest_version"], std::string(64 * 1024, 'x'));
    // The listing, cut, is no JSON any more.
    EXPECT_TRUE(outcome.value()["current_version"].is_null());
}

TEST_F(VelmarinStatus, TwoCallsAtOnceEachRunTheirOwnQueries) {
    context(1.0);
    // Each thread writes its own outcome, and the join comes before either is compared, so no lock
    // is needed.
    Outcome first = Outcome::success(nullptr), second = Outcome::success(nullptr);
    std::thread other([&] { first = run(check_velmarin_status); });
    second = run(check_velmarin_status);
    other.join();
    EXPECT_EQ(first.value(), second.value());
    int views = 0;
    for (const auto& call : fake.calls())
        views += call.argv.front() == "view";
    // Two views mean that neither call waited for or reused the other's answer.
    EXPECT_EQ(views, 2);
}

}  // namespace
}  // namespace velmarinx
