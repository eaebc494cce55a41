#include <locale.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "commands/environment/environment.hpp"
#include "commands/environment/environment_checks.hpp"
#include "platform/os_layer.hpp"
#include "testing/command_call.hpp"
#include "testing/fixture_server.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/scripted_processes.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::call_body;

std::optional<std::string> none() {
    return std::nullopt;
}

// The check is stored as a callable, so it runs inside the test body and not while the table is
// being built.
struct VerdictCase {
    std::string label;
    std::function<EnvironmentCheckResult()> check;
    std::string expected;  // the reply's JSON
};

class EnvironmentVerdict : public ::testing::TestWithParam<VerdictCase> {};

// Comparing text also fixes the key order and the number format, for example 1.0 and not 1.
TEST_P(EnvironmentVerdict, AnswersStatusDetailAndData) {
    EXPECT_EQ(Json(GetParam().check()).dump(), GetParam().expected);
}

VerdictCase node(std::string label, std::optional<std::string> probe, std::string expected) {
    return {std::move(label), [probe] { return check_node(probe); }, std::move(expected)};
}

// The bar is 22.16, and parts compare as numbers: 100 passes, though as text it would sort before
// 22. A higher major passes even with minor 0, as v23.0.0 shows. A missing or non-digit minor, as
// in v22 and v22.x, falls short like 22.0. 18446744073709551616 is 2^64, one more than 64 bits can
// hold, so that major reads as zero and fails. The pre-release v24.0.0-rc.1 is refused although 24
// is above 22.
INSTANTIATE_TEST_SUITE_P(
    Node, EnvironmentVerdict,
    ::testing::Values(
        node("required_version", "v22.16.0",
             R"j({"status":"passed","detail":"Node.js v22.16.0","data":{"version":"v22.16.0"}})j"),
        node("one_minor_short", "v22.15.1",
             R"j({"status":"failed","detail":"Node.js v22.15.1 is too old (requires >= v22.16.0)",)j"
             R"j("data":{"version":"v22.15.1"}})j"),
        node("next_major", "v23.0.0",
             R"j({"status":"passed","detail":"Node.js v23.0.0","data":{"version":"v23.0.0"}})j"),
        node("far_major", "v100.0.0",
             R"j({"status":"passed","detail":"Node.js v100.0.0","data":{"version":"v100.0.0"}})j"),
        node("without_v", "22.16.0",
             R"j({"status":"passed","detail":"Node.js 22.16.0","data":{"version":"22.16.0"}})j"),
        node(
            "major_only", "v22",
            R"j({"status":"failed","detail":"Node.js v22 is too old (requires >= v22.16.0)","data":{"version":"v22"}})j"),
        node("pre_release", "v24.0.0-rc.1",
             R"j({"status":"failed","detail":"Node.js v24.0.0-rc.1 is too old (requires >= v22.16.0)",)j"
             R"j("data":{"version":"v24.0.0-rc.1"}})j"),
        node("plus_signs_read", "v+22.+16",
             R"j({"status":"passed","detail":"Node.js v+22.+16","data":{"version":"v+22.+16"}})j"),
        node(
            "minor_not_digits_reads_zero", "v22.x",
            R"j({"status":"failed","detail":"Node.js v22.x is too old (requires >= v22.16.0)","data":{"version":"v22.x"}})j"),
        node(
            "major_past_64_bits_reads_zero", "v18446744073709551616.0",
            R"j({"status":"failed","detail":"Node.js v18446744073709551616.0 is too old (requires >= v22.16.0)",)j"
            R"j("data":{"version":"v18446744073709551616.0"}})j"),
        node("missing", none(), R"j({"status":"failed","detail":"Node.js is not installed","data":null})j")),
    testing::ParamLabel());

VerdictCase npm(std::string label, std::optional<std::string> n, std::optional<std::string> p,
                std::string expected) {
    return {std::move(label), [n, p] { return check_npm(n, p); }, std::move(expected)};
}

// pnpm alone earns a warning, not a pass. A tool that wasn't found has no key in the data, and
// with neither found the data is null.
INSTANTIATE_TEST_SUITE_P(
    Npm, EnvironmentVerdict,
    ::testing::Values(
        npm("neither", none(), none(),
            R"j({"status":"failed","detail":"Neither npm nor pnpm is installed","data":null})j"),
        npm("pnpm_only", none(), "9.1.0",
            R"j({"status":"warning","detail":"npm not found, pnpm 9.1.0","data":{"pnpmVersion":"9.1.0"}})j"),
        npm("npm_only", "10.9.2", none(),
            R"j({"status":"passed","detail":"npm 10.9.2","data":{"npmVersion":"10.9.2"}})j"),
        npm("both", "10.9.2", "9.1.0",
            R"j({"status":"passed","detail":"npm 10.9.2 / pnpm 9.1.0","data":{"npmVersion":"10.9.2","pnpmVersion":"9.1.0"}})j")),
    testing::ParamLabel());

VerdictCase git(std::string label, std::optional<std::string> probe, std::string expected) {
    return {std::move(label), [probe] { return check_git(probe); }, std::move(expected)};
}

// The prefix is removed when its case matches too. Otherwise the text is kept whole, which gives
// the doubled "Git Git version 2.39.5". A missing git is milder than a missing node: a warning in
// place of a failure.
INSTANTIATE_TEST_SUITE_P(
    Git, EnvironmentVerdict,
    ::testing::Values(
        git("prefix_removed", "git version 2.47.1.windows.2",
            R"j({"status":"passed","detail":"Git 2.47.1.windows.2","data":{"version":"2.47.1.windows.2"}})j"),
        git("other_case_kept_whole", "Git version 2.39.5",
            R"j({"status":"passed","detail":"Git Git version 2.39.5","data":{"version":"Git version 2.39.5"}})j"),
        git("missing_is_only_a_warning", none(),
            R"j({"status":"warning","detail":"Git is not installed (required by some npm packages)","data":null})j")),
    testing::ParamLabel());

// An unreadable version still passes, with the word unknown in its place. The j delimiter is
// needed here: the closing bracket of (bookworm) is followed by a quote, and that pair would end a
// plain raw string.
INSTANTIATE_TEST_SUITE_P(
    Os, EnvironmentVerdict,
    ::testing::Values(
        VerdictCase{"pretty_name", [] { return check_os("Debian GNU/Linux 12 (bookworm)"); },
                    R"j({"status":"passed","detail":"linux Debian GNU/Linux 12 (bookworm)",)j"
                    R"j("data":{"osType":"linux","osVersion":"Debian GNU/Linux 12 (bookworm)"}})j"},
        VerdictCase{
            "unreadable", [] { return check_os(none()); },
            R"j({"status":"passed","detail":"linux unknown","data":{"osType":"linux","osVersion":"unknown"}})j"}),
    testing::ParamLabel());

// 2^30 bytes. What the replies label GB is counted in this unit, so 100 * kGiB shows as 100.0.
constexpr std::uint64_t kGiB = 1ull << 30;

// A DiskInfo lists mount point, total and available bytes in that order, so {"/", 3 * kGiB / 2,
// kGiB} is 1.0GB free of 1.5GB. Integer division drops fractions: kGiB * 1005 / 100 falls just
// under 10.05 GiB, and the byte added in the table lifts it over, so 10.1 is expected.
VerdictCase disk(std::string label, std::vector<DiskInfo> disks, std::string expected) {
    return {std::move(label), [disks] { return check_disk(disks); }, std::move(expected)};
}

// The verdict uses the unrounded size: 0.96 GiB shows as 1.0GB yet fails, while exactly 1 GiB
// passes. An available 2.25 GiB is 2.2 in the detail, where the exact half goes to the even digit,
// but 2.3 in the data, where it goes away from zero. The disk at / wins wherever it is listed,
// even beside a far larger /home. Without it the largest total wins, and the later of equals: /a
// and /b both have 10 GiB, so /b's 7 GiB free is reported.
INSTANTIATE_TEST_SUITE_P(
    Disk, EnvironmentVerdict,
    ::testing::Values(
        disk("just_under_one_gib", {{"/", 100 * kGiB, static_cast<std::uint64_t>(0.96 * kGiB)}},
             R"j({"status":"failed","detail":"Only 1.0GB available, at least 1.0GB required",)j"
             R"j("data":{"availableGb":1.0,"totalGb":100.0}})j"),
        disk(
            "exactly_one_gib", {{"/", 3 * kGiB / 2, kGiB}},
            R"j({"status":"passed","detail":"1.0GB available of 1.5GB","data":{"availableGb":1.0,"totalGb":1.5}})j"),
        disk(
            "tenths_round_half_away", {{"/", kGiB * 1005 / 100 + 1, kGiB * 25 / 100 + kGiB * 2}},
            R"j({"status":"passed","detail":"2.2GB available of 10.1GB","data":{"availableGb":2.3,"totalGb":10.1}})j"),
        disk(
            "root_wins_wherever_listed", {{"/home", 900 * kGiB, 800 * kGiB}, {"/", 20 * kGiB, 5 * kGiB}},
            R"j({"status":"passed","detail":"5.0GB available of 20.0GB","data":{"availableGb":5.0,"totalGb":20.0}})j"),
        disk("only_disk_without_root", {{"/data", 2 * kGiB, kGiB / 2}},
             R"j({"status":"failed","detail":"Only 0.5GB available, at least 1.0GB required",)j"
             R"j("data":{"availableGb":0.5,"totalGb":2.0}})j"),
        disk(
            "largest_of_equals_is_the_later",
            {{"/a", 10 * kGiB, 1 * kGiB}, {"/b", 10 * kGiB, 7 * kGiB}, {"/c", 4 * kGiB, 3 * kGiB}},
            R"j({"status":"passed","detail":"7.0GB available of 10.0GB","data":{"availableGb":7.0,"totalGb":10.0}})j"),
        disk("none", {},
             R"j({"status":"warning","detail":"Could not determine primary disk","data":null})j")),
    testing::ParamLabel());

// The window toolkit takes the user's locale for numbers; the detail keeps its decimal point.
TEST(DiskDetail, KeepsTheDecimalPointWhateverTheLocale) {
    // The locale is compiled into a temporary folder, so the test needs localedef but no installed
    // German locale.
    testing::TempDir locales;
    auto built = testing::run_program("/usr/bin/localedef",
                                      {"-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()});
    ASSERT_TRUE(std::filesystem::exists(locales / "de_DE.UTF-8" / "LC_NUMERIC")) << built.err;
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    // LOCPATH is consulted during this call, so the variable can be removed right after it and
    // doesn't reach later tests.
    locale_t german = ::newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{});
    ::unsetenv("LOCPATH");
    ASSERT_NE(german, locale_t{});
    // Only this thread's numbers change, as a worker would see them under that global locale.
    locale_t previous = ::uselocale(german);
    // Both verdicts are computed while the German locale is in force, where 1.0 would print as
    // 1,0. The comparisons wait until the old locale is back; detail is finished text by then.
    auto passed = check_disk({{"/", 3 * kGiB / 2, kGiB}});
    auto failed = check_disk({{"/", 2 * kGiB, kGiB / 2}});
    ::uselocale(previous);
    ::freelocale(german);
    EXPECT_EQ(passed.detail, "1.0GB available of 1.5GB");
    EXPECT_EQ(failed.detail, "Only 0.5GB available, at least 1.0GB required");
}

// The check as the command runs it: a fake machine, and tools answered from a script, found
// only through a controlled PATH, with a temporary HOME.
class FakeSystemInfo final : public SystemInfo {
  public:
    std::optional<std::string> os_version() const override { return "Debian GNU/Linux 12 (bookworm)"; }
    std::optional<DiskInfo> disk(std::string_view mount_point) const override {
        if (mount_point == "/") return DiskInfo{"/", 8 * kGiB, 4 * kGiB};
        return std::nullopt;
    }
    std::vector<DiskInfo> disks() const override { return {{"/", 8 * kGiB, 4 * kGiB}}; }
};

struct CommandCase {
    std::string label;
    std::string id;
    std::map<std::string, testing::ScriptedAnswer> tools;  // name -> what it answers, whatever it is asked
    // Tells whether the command itself succeeded, not whether the check passed: a reply with
    // status failed still has ok true.
    bool ok;
    std::string answer;              // JSON on success, the error text otherwise
    std::vector<std::string> asked;  // the tools asked for their version, in order
};

class CheckEnvironmentCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CheckEnvironmentCommand, RunsTheNamedCheckOnly) {
    const auto& c = GetParam();
    testing::TempDir root;
    const auto bin = root / "bin";
    CommandContext context = testing::sandbox_context(root.path(), bin.string());
    auto processes = testing::script_processes(context);
    // Scripts the tool's answer and puts a program of that name in the folder. A tool left out of
    // the case gets neither, which is how node_missing and git_missing come about.
    for (const auto& [name, answer] : c.tools)
        processes->on(name, answer).place(name, bin);
    context.system_info = std::make_shared<FakeSystemInfo>();
    Outcome outcome = call_body(check_environment, context, {{"checkId", c.id}});
    // Has to stop the test on a mismatch, because the next line reads either the value or the
    // error and needs the one that is there.
    ASSERT_EQ(outcome.ok(), c.ok);
    EXPECT_EQ(c.ok ? outcome.value().dump() : outcome.error(), c.answer);

    std::vector<std::string> asked;
    for (const auto& call : processes->calls()) {
        // Keeps calls that started and had --version as their sole argument. The program is cut to
        // its file name, since its folder is a temporary one.
        if (call.started && call.command.arguments == std::vector<std::string>{"--version"})
            asked.push_back(std::filesystem::path(call.command.program).filename().string());
    }
    EXPECT_EQ(asked, c.asked);
}

using testing::ScriptedAnswer;

// npm is present but exits with 1, so it must count as not installed. pnpm's answer has blanks and
// line feeds around it, which have to be trimmed to give 9.0.0.
const std::map<std::string, ScriptedAnswer> kTools{{"node", ScriptedAnswer::prints("v22.16.0\n")},
                                                   {"npm", ScriptedAnswer::fails(1)},
                                                   {"pnpm", ScriptedAnswer::prints("  9.0.0 \n\n")},
                                                   {"git", ScriptedAnswer::prints("git version 2.39.5\n")}};

// A non-zero exit outweighs good output: node printing v23.0.0 with exit code 3 counts as not
// installed, and so does a node that prints blanks alone. Both still appear among the asked tools,
// unlike a missing one, which was not started. The os and disk checks ask no tool. Ids are
// case-sensitive, so OS is an error, as is the empty id.
INSTANTIATE_TEST_SUITE_P(
    Ids, CheckEnvironmentCommand,
    ::testing::Values(
        CommandCase{"os",
                    "os",
                    kTools,
                    true,
                    R"j({"status":"passed","detail":"linux Debian GNU/Linux 12 (bookworm)",)j"
                    R"j("data":{"osType":"linux","osVersion":"Debian GNU/Linux 12 (bookworm)"}})j",
                    {}},
        CommandCase{"node",
                    "node",
                    kTools,
                    true,
                    R"j({"status":"passed","detail":"Node.js v22.16.0","data":{"version":"v22.16.0"}})j",
                    {"node"}},
        CommandCase{"node_failing",
                    "node",
                    {{"node", ScriptedAnswer::prints("v23.0.0\n", 3)}},
                    true,
                    R"j({"status":"failed","detail":"Node.js is not installed","data":null})j",
                    {"node"}},
        CommandCase{"node_printing_blanks",
                    "node",
                    {{"node", ScriptedAnswer::prints(" \n\t")}},
                    true,
                    R"j({"status":"failed","detail":"Node.js is not installed","data":null})j",
                    {"node"}},
        CommandCase{"node_missing",
                    "node",
                    {},
                    true,
                    R"j({"status":"failed","detail":"Node.js is not installed","data":null})j",
                    {}},
        CommandCase{
            "npm_probes_both_in_order",
            "npm",
            kTools,
            true,
            R"j({"status":"warning","detail":"npm not found, pnpm 9.0.0","data":{"pnpmVersion":"9.0.0"}})j",
            {"npm", "pnpm"}},
        CommandCase{"git",
                    "git",
                    kTools,
                    true,
                    R"j({"status":"passed","detail":"Git 2.39.5","data":{"version":"2.39.5"}})j",
                    {"git"}},
        CommandCase{
            "git_missing",
            "git",
            {},
            true,
            R"j({"status":"warning","detail":"Git is not installed (required by some npm packages)","data":null})j",
            {}},
        CommandCase{
            "disk",
            "disk",
            kTools,
            true,
            R"j({"status":"passed","detail":"4.0GB available of 8.0GB","data":{"availableGb":4.0,"totalGb":8.0}})j",
            {}},
        CommandCase{"other_case", "OS", kTools, false, "Unknown check id: OS", {}},
        CommandCase{"empty", "", kTools, false, "Unknown check id: ", {}}),
    testing::ParamLabel());

// A machine where listing every mount may hang (a stale network share): the disk check asks about
// the primary disk alone, and lists the disks only when that one cannot be read.
class OneMountAtATime final : public SystemInfo {
  public:
    explicit OneMountAtATime(std::optional<DiskInfo> primary) : primary_(std::move(primary)) {}
    std::optional<std::string> os_version() const override { return std::nullopt; }
    std::optional<DiskInfo> disk(std::string_view mount_point) const override {
        asked_.emplace_back(mount_point);
        if (primary_ && primary_->mount_point == mount_point) return primary_;
        return std::nullopt;
    }
    std::vector<DiskInfo> disks() const override {
        listed_ = true;
        // There is no / in this list, so the fallback has to choose by total size: /data with 20
        // GiB over 2 GiB, which reports 6.0GB available.
        return {{"/data", 20 * kGiB, 6 * kGiB}, {"/stale-share", 2 * kGiB, kGiB}};
    }

    const std::vector<std::string>& asked() const { return asked_; }
    bool listed() const { return listed_; }

  private:
    std::optional<DiskInfo> primary_;
    // Mutable because the overridden methods are const and still have to record their calls.
    mutable std::vector<std::string> asked_;
    mutable bool listed_ = false;
};

struct PrimaryDiskCase {
    std::string label;
    std::optional<DiskInfo> primary;
    std::string answer;
    bool listed;
};

class DiskCheckMounts : public ::testing::TestWithParam<PrimaryDiskCase> {};

TEST_P(DiskCheckMounts, ListsEveryMountOnlyWithoutAReadablePrimaryDisk) {
    testing::TempDir root;
    CommandContext context = testing::sandbox_context(root.path(), (root / "bin").string());
    auto machine = std::make_shared<OneMountAtATime>(GetParam().primary);
    context.system_info = machine;
    Outcome outcome = call_body(check_environment, context, {{"checkId", "disk"}});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value().dump(), GetParam().answer);
    // One question, about /, is expected whether or not it gets an answer; the fallback goes
    // through the list and not through further single questions.
    EXPECT_EQ(machine->asked(), std::vector<std::string>{"/"});
    EXPECT_EQ(machine->listed(), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Primary, DiskCheckMounts,
    ::testing::Values(
        PrimaryDiskCase{
            "readable", DiskInfo{"/", 8 * kGiB, 4 * kGiB},
            R"j({"status":"passed","detail":"4.0GB available of 8.0GB","data":{"availableGb":4.0,"totalGb":8.0}})j",
            false},
        PrimaryDiskCase{
            "unreadable_falls_back_to_the_largest", std::nullopt,
            R"j({"status":"passed","detail":"6.0GB available of 20.0GB","data":{"availableGb":6.0,"totalGb":20.0}})j",
            true}),
    testing::ParamLabel());

// The network check against the test server.
struct NetworkCase {
    std::string label;
    std::string path;  // on the test server; "closed" for a refused port
    double scale;
    std::string status;
    std::string detail_prefix;
    std::string data_keys;  // the data with latencies blanked
};

class NetworkCheck : public ::testing::TestWithParam<NetworkCase> {};

testing::FixtureServer& checks_fixture() {
    // Constructed on first use and shared by the network cases. No routes are given, so paths such
    // as /status/404 are answered by the server class itself.
    static testing::FixtureServer instance;
    return instance;
}

TEST_P(NetworkCheck, ClassifiesTheMirrorsAnswer) {
    const auto& c = GetParam();
    CommandContext context;
    context.http = make_system_http_client_factory(checks_fixture().ca_file());
    context.limits.scale = c.scale;
    context.endpoints.speed_test_sites = {
        {"aliyun", c.path == "closed" ? "https://127.0.0.1:" + std::to_string(testing::closed_port())
                                      : checks_fixture().https_url(c.path)}};
    Outcome outcome = call_body(check_environment, context, {{"checkId", "network"}});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    Json reply = outcome.value();
    EXPECT_EQ(reply["status"], c.status);
    EXPECT_EQ(reply["detail"].get<std::string>().rfind(c.detail_prefix, 0), 0u) << reply.dump();
    // Latency differs from run to run, so its type is checked and its value then set to 0. A
    // failed check carries errorType instead and skips this step.
    if (reply["data"].contains("latencyMs")) {
        EXPECT_TRUE(reply["data"]["latencyMs"].is_number_unsigned());
        reply["data"]["latencyMs"] = 0;
    }
    EXPECT_EQ(reply["data"].dump(), c.data_keys);
}

// A 200 passes once its head has arrived, so a stalled body doesn't matter. Two redirects are
// followed, while eleven are too many and end as errorType other. A 404 is a warning that still
// reports a latency, because the mirror did answer. A timeout and a refused connection fail with
// different errorType values.
INSTANTIATE_TEST_SUITE_P(
    Answers, NetworkCheck,
    ::testing::Values(
        NetworkCase{"ok", "/status/200", 1, "passed", "Network OK (", R"j({"latencyMs":0})j"},
        NetworkCase{"redirected_ok", "/redirect/2", 1, "passed", "Network OK (", R"j({"latencyMs":0})j"},
        NetworkCase{"not_found", "/status/404", 1, "warning", "Mirror returned HTTP 404 (",
                    R"j({"httpStatus":404,"latencyMs":0})j"},
        NetworkCase{"body_never_read", "/stall-body", 1, "passed", "Network OK (", R"j({"latencyMs":0})j"},
        NetworkCase{"head_stalls", "/stall-head", 0.1, "failed",
                    "Network check failed: ", R"j({"errorType":"timeout"})j"},
        NetworkCase{"closed_port", "closed", 1, "failed",
                    "Network check failed: ", R"j({"errorType":"connect"})j"},
        NetworkCase{"too_many_redirects", "/redirect/11", 1, "failed",
                    "Network check failed: ", R"j({"errorType":"other"})j"}),
    testing::ParamLabel());

TEST(EnvironmentNetworkCheck, BuiltInAddressIsTheFirstSpeedTestSite) {
    // The cases above replace the speed test sites, so the built-in address is pinned here, by a
    // lookup that uses the same name.
    EXPECT_EQ(default_endpoints().speed_test_site("aliyun")->url, "https://npmmirror.com");
}

}  // namespace
}  // namespace velmarinx
