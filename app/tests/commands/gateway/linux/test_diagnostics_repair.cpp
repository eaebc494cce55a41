/*
 * Runs the gateway's diagnostic commands against a fake velmarin program and checks both the reply
 * and the exact command lines the fake received. A test calls context() first, then tells the fake
 * how to behave, then runs the command. Doctor and health pass the program's output through under
 * different rules for failure; the dashboard command opens a browser address that depends on who
 * holds the port and on the stored token; repair chains four program calls into a report with a
 * line for each step.
 */
#include <gtest/gtest.h>

#include <map>

#include "commands/gateway/gateway_commands.hpp"
#include "commands/gateway/repair_report.hpp"
#include "testing/linux/gateway_fixture.hpp"
#include "testing/linux/other_users_listener.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

// Shared by the doctor and health suites.
struct PassThroughCase {
    std::string label;
    // What the fake does when called: the text for each stream, an exit code, or special cases
    // such as raw bytes in hex or a lingering child process. With no "exit" given, these cases
    // expect a normal success.
    Json behaviour;
    bool ok;
    std::string expected;  // the reply text or the error text
};

class Doctor : public testing::GatewayFixture, public ::testing::WithParamInterface<PassThroughCase> {};

// A non-zero exit is how doctor signals that it found problems, so it must not turn the report
// into an error.
TEST_P(Doctor, RepliesTheReportWhateverTheExitCode) {
    context();
    fake.on("doctor", GetParam().behaviour);
    Outcome outcome = run(velmarin_doctor);
    ASSERT_EQ(outcome.ok(), GetParam().ok);
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), GetParam().expected);
    // Comparing the full list proves that the program was called once and with no further
    // arguments.
    EXPECT_EQ(fake.velmarin_commands(), std::vector<std::string>{"doctor"});
}

// In invalid_utf8 the bytes e4 b8 ad form one valid character, while the trailing e6 starts a
// sequence that never ends and is replaced by U+FFFD, the bytes EF BF BD. Error output is left out
// of the reply, hence the empty text in only_error_output. The grandchild keeps the pipes open for
// 30 seconds after the command is done, so waiting for end of file would stall the reply. The long
// report prints 1048576 bytes, of which 65536 are kept.
INSTANTIATE_TEST_SUITE_P(
    Reports, Doctor,
    ::testing::Values(
        PassThroughCase{"all_well", {{"stdout", "All checks passed.\n"}}, true, "All checks passed.\n"},
        PassThroughCase{"problems_found", {{"exit", 1}, {"stdout", "2 problems\n"}}, true, "2 problems\n"},
        PassThroughCase{"only_error_output", {{"stderr", "cannot read config\n"}}, true, ""},
        PassThroughCase{"invalid_utf8", {{"stdoutHex", "e4b8ade6"}}, true, "\xE4\xB8\xAD\xEF\xBF\xBD"},
        PassThroughCase{
            "grandchild_holding_the_pipes", {{"stdout", "done\n"}, {"grandchildMs", 30000}}, true, "done\n"},
        // A report is kept to its first 64 KiB: one printed without end must not fill the memory.
        PassThroughCase{
            "long_report_kept_to_64_KiB", {{"stdoutBytes", 1 << 20}}, true, std::string(65536, 'x')}),
    testing::ParamLabel());

class Health : public testing::GatewayFixture, public ::testing::WithParamInterface<PassThroughCase> {};

// Here the exit code does decide: zero replies the output as it is, even when it isn't JSON, and
// anything else becomes an error.
TEST_P(Health, RepliesTheOutputUnparsedOrFails) {
    context();
    fake.on("health", GetParam().behaviour);
    Outcome outcome = run(velmarin_health);
    ASSERT_EQ(outcome.ok(), GetParam().ok);
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), GetParam().expected);
    EXPECT_EQ(fake.velmarin_commands(), std::vector<std::string>{"health --json"});
}

// The error text prefers the error output and falls back to the standard output when there is
// none, so "{}" is dropped in favour of "gateway down". The trailing newline stays. The 64 KiB
// limit applies to the captured output alone, and the prefix comes on top of it.
INSTANTIATE_TEST_SUITE_P(
    Answers, Health,
    ::testing::Values(PassThroughCase{"json", {{"stdout", "{\"ok\":true}\n"}}, true, "{\"ok\":true}\n"},
                      PassThroughCase{"not_json_still_replied", {{"stdout", "healthy"}}, true, "healthy"},
                      PassThroughCase{"failing_with_error_output",
                                      {{"exit", 1}, {"stdout", "{}"}, {"stderr", "gateway down\n"}},
                                      false,
                                      "Health check failed: gateway down\n"},
                      PassThroughCase{"failing_with_output_only",
                                      {{"exit", 1}, {"stdout", "{\"ok\":false}\n"}},
                                      false,
                                      "Health check failed: {\"ok\":false}\n"},
                      PassThroughCase{"long_output_kept_to_64_KiB",
                                      {{"exit", 1}, {"stdoutBytes", 1 << 20}},
                                      false,
                                      "Health check failed: " + std::string(65536, 'x')}),
    testing::ParamLabel());

class Dashboard : public testing::GatewayFixture {};

TEST_F(Dashboard, OpensOurRunningGatewaysAddressWithItsToken) {
    context();
    ASSERT_EQ(velmarin({"gateway", "start"}), 0);
    // The token is added just for a gateway of ours that holds the port, so the command must not
    // run before the fake listens.
    ASSERT_TRUE(testing::eventually([&] { return testing::port_listening(port); }));
    struct Case {
        std::optional<std::string> config;
        std::string suffix;
        // What the browser is handed, when not the reply's address: a space would end its argument.
        std::optional<std::string> opened_suffix = std::nullopt;
    };
    // A missing file, broken JSON, a token of the wrong type and an absent token all give the bare
    // address. An empty string is still a token and yields "/#token=". In the last case the reply
    // keeps the space as stored, the browser gets %20, and the ampersand is left alone in both.
    std::vector<Case> cases = {
        {std::nullopt, ""},
        {"not json", ""},
        {R"({"gateway":{"auth":{"token":7}}})", ""},
        {R"({"gateway":{"auth":{}}})", ""},
        {R"({"gateway":{"auth":{"token":""}}})", "/#token="},
        {R"({"gateway":{"auth":{"token":"a b&c"}}})", "/#token=a b&c", "/#token=a%20b&c"}};
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Clears the file of the previous round, so that a case without a configuration really has
        // none.
        std::filesystem::remove(config_file());
        if (c.config) testing::write_file(config_file(), *c.config);
        Outcome outcome = run(velmarin_dashboard);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), base_url() + c.suffix);
        expected.push_back(base_url() + c.opened_suffix.value_or(c.suffix));
    }
    EXPECT_EQ(opened_urls(), expected);
    // The start made by this test is the sole entry: opening the dashboard reads the configuration
    // itself and runs no velmarin command.
    EXPECT_EQ(fake.velmarin_commands(), std::vector<std::string>{"gateway start"});
}

// No gateway of ours to hand the token to: the bare address is opened all the same.
TEST_F(Dashboard, OpensTheBareAddressWhenNothingListens) {
    context();
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tok"}}})");
    Outcome outcome = run(velmarin_dashboard);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), base_url());
    EXPECT_EQ(opened_urls(), std::vector<std::string>{base_url()});
}

// With a stranger on the port, opening the page could hand the token to that user's program, so
// the command must fail before the browser is reached. The port lookup is replaced by the
// listener's own, which reports the port as held by another user.
TEST_F(Dashboard, RefusesAnotherUsersListenerOnThePort) {
    auto& ctx = context();
    testing::write_file(config_file(), R"({"gateway":{"auth":{"token":"tok"}}})");
    testing::OtherUsersListener other(port, root / "socket-table");
    ctx.os.ports = other.ports();
    Outcome outcome = run(velmarin_dashboard);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with("Another program holds the gateway's port ")) << outcome.error();
    EXPECT_TRUE(opened_urls().empty());
}

TEST_F(Dashboard, FailsWithTheBrowsersTextAndRepliesNothing) {
    auto& ctx = context();
    // The recording browser writes its URLs to a file, and a file in a folder that doesn't exist
    // can't be created, which gives a predictable system error text.
    ctx.os.browser = std::make_shared<RecordingBrowser>(root.path() / "no-such-folder" / "urls.txt");
    Outcome outcome = run(velmarin_dashboard);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Failed to open browser: No such file or directory");
}

struct RepairCase {
    std::string label;
    // Keyed by the leading words of a command line: "config set" also catches "config set
    // gateway.mode local". Commands without an entry succeed.
    std::map<std::string, Json> behaviours;
    bool data_folder = true;
    std::string expected;
};

class Repair : public testing::GatewayFixture, public ::testing::WithParamInterface<RepairCase> {};

// A failing step doesn't stop the ones after it, and the outcome stays a success: failures show
// only as lines in the report. That is why the same four commands, in the same order, are expected
// for each case.
TEST_P(Repair, RunsEveryStepAndReportsEachOnItsLine) {
    context();
    for (const auto& [key, behaviour] : GetParam().behaviours)
        fake.on(key, behaviour);
    if (GetParam().data_folder) std::filesystem::create_directories(root.path() / "home/.velmarin");
    Outcome outcome = run(repair_velmarin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), GetParam().expected);
    EXPECT_EQ(fake.velmarin_commands(),
              (std::vector<std::string>{"config set gateway.mode local", "gateway stop", "gateway uninstall",
                                        "gateway install"}));
    // The folder is merely looked for. Repair must neither create a missing one nor remove an
    // existing one.
    EXPECT_EQ(std::filesystem::exists(root.path() / "home/.velmarin"), GetParam().data_folder);
}

// Ends without a newline, as a report does; the folder's line brings its own in front, so it can
// be left off when there is no folder.
const std::string kAllWell =
    "[OK] Set gateway.mode=local\n[OK] Stopped existing service\n[OK] Uninstalled old service\n"
    "[OK] Installed gateway service";
// Linux words the data folder's line in its own terms, not in Windows' ones.
const std::string kDataFolderFound = "\n[OK] Data directory found (permissions unchanged)";

// The system is passed in as text, which lets both wordings be tested on one platform.
TEST(RepairDataFolderLine, SpeaksOfWindowsOnlyOnWindows) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"windows", "[OK] Directory permissions (not applicable on Windows)"},
        {"linux", "[OK] Data directory found (permissions unchanged)"},
    };
    for (const auto& [os_type, line] : cases)
        EXPECT_EQ(repair_data_folder_line(os_type), line) << os_type;
}

// The steps weigh a failure differently. A failed stop is still reported as [OK], since the
// service may not have been running; a failed uninstall is a [WARN]; a failed mode change or
// install is a [FAIL]. The install line carries the trimmed error output and never the standard
// output, so with "out" alone it ends after the colon and space.
INSTANTIATE_TEST_SUITE_P(
    Reports, Repair,
    ::testing::Values(
        RepairCase{"all_well", {}, true, kAllWell + kDataFolderFound},
        RepairCase{"no_data_folder", {}, false, kAllWell},
        RepairCase{
            "local_mode_failing",
            {{"config set", {{"exit", 1}}}},
            true,
            "[FAIL] Failed to set gateway.mode\n[OK] Stopped existing service\n[OK] Uninstalled old service\n"
            "[OK] Installed gateway service" +
                kDataFolderFound},
        RepairCase{"stop_failing_is_no_sign",
                   {{"gateway stop", {{"exit", 1}, {"stderr", "not running"}}}},
                   false,
                   kAllWell},
        RepairCase{"nothing_to_uninstall",
                   {{"gateway uninstall", {{"exit", 1}}}},
                   false,
                   "[OK] Set gateway.mode=local\n[OK] Stopped existing service\n"
                   "[WARN] No existing service to uninstall\n[OK] Installed gateway service"},
        RepairCase{
            "install_failing_with_its_message_trimmed",
            {{"gateway install", {{"exit", 1}, {"stdout", "out"}, {"stderr", " permission denied\n"}}}},
            false,
            "[OK] Set gateway.mode=local\n[OK] Stopped existing service\n[OK] Uninstalled old service\n"
            "[FAIL] Failed to install service: permission denied"},
        RepairCase{
            "install_failing_silently",
            {{"gateway install", {{"exit", 1}, {"stdout", "out"}}}},
            false,
            "[OK] Set gateway.mode=local\n[OK] Stopped existing service\n[OK] Uninstalled old service\n"
            "[FAIL] Failed to install service: "}),
    testing::ParamLabel());

// Not a parameterised test although it uses the same fixture, so GetParam() must not be called
// here. The home folder is needed first for the data folder's line, after the four calls are made,
// and its absence turns the whole reply into an error.
TEST_F(Repair, WithoutAHomeFolderFailsAfterTheFourSteps) {
    auto& ctx = context();
    ctx.os.folders = std::make_shared<testing::NoHomeFolders>();
    Outcome outcome = run(repair_velmarin);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Cannot determine home directory");
    EXPECT_EQ(fake.velmarin_calls().size(), 4u);
}

}  // namespace
}  // namespace velmarinx
