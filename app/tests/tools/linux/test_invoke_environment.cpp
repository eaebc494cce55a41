/*
 * Starts the invoke program with check_environment and parses the JSON after "ok ". The node, npm
 * and git cases get fake tools with fixed versions, so their replies are compared exactly. The OS
 * and disk replies depend on the machine, so only their form is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/json.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::run_program;
using testing::TempDir;

struct EndToEndCase {
    std::string label;
    std::string id;
    std::string status;
    std::string detail;  // exact, or the beginning when it ends in "..."
    std::string data;    // exact JSON, or empty to check only that it is an object
};

class CheckEnvironmentEndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

// The program as a user runs it: fake node, npm and git first on PATH, a temporary HOME, the
// machine's own OS release and disks.
TEST_P(CheckEnvironmentEndToEnd, AnswersThroughTheCommandChannel) {
    const auto& c = GetParam();
    // pnpm is looked for too, though no fake of it is made: the npm case expects a reply without
    // it.
    for (const char* tool : {"node", "npm", "pnpm", "git"}) {
        if (std::filesystem::exists(std::filesystem::path("/usr/local/bin") / tool))
            GTEST_SKIP() << "/usr/local/bin/" << tool << " would shadow the fake tools";
    }
    TempDir root;
    const auto bin = root / "bin";
    testing::write_tool(bin, "node", "echo v22.15.1");
    // Answers --version alone; any other first argument fails. PATH holds just this folder, so the
    // fakes keep to what the shell has built in.
    testing::write_tool(bin, "npm", "[ \"$1\" = --version ] || exit 1\necho 10.9.2");
    testing::write_tool(bin, "git", "echo 'git version 2.47.1'");
    // The home folders lie in the temporary root and the version managers' variables are empty, to
    // keep the tester's own Node.js installs out of the result.
    std::map<std::string, std::string> env{{"PATH", bin.string()},
                                           {"HOME", (root / "home").string()},
                                           {"XDG_DATA_HOME", (root / "home/.local/share").string()},
                                           {"XDG_CONFIG_HOME", (root / "home/.config").string()},
                                           {"TMPDIR", root.path().string()},
                                           {"NVM_BIN", ""},
                                           {"NVM_DIR", ""},
                                           {"FNM_DIR", ""}};

    auto run = run_program(testing::kInvoke, {"check_environment", Json({{"checkId", c.id}}).dump()}, env);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Stops here on an error reply, since the text after the third character would not be JSON.
    ASSERT_EQ(run.out.rfind("ok ", 0), 0u) << run.out << run.err;
    Json reply = Json::parse(run.out.substr(3));
    EXPECT_EQ(reply["status"], c.status) << reply.dump();
    const std::string detail = reply["detail"];
    // "linux ..." compares the first six characters, "linux " with its space.
    if (c.detail.size() > 3 && c.detail.substr(c.detail.size() - 3) == "...")
        EXPECT_EQ(detail.rfind(c.detail.substr(0, c.detail.size() - 3), 0), 0u) << detail;
    else
        EXPECT_EQ(detail, c.detail);
    // Comparing the dumped text also rules out extra keys, such as a pnpm version in the npm case.
    if (c.data.empty())
        EXPECT_TRUE(reply["data"].is_object()) << reply.dump();
    else
        EXPECT_EQ(reply["data"].dump(), c.data);
}

// v22.15.1 is one minor version short of the required v22.16.0, so the comparison has to go past
// the major number.
INSTANTIATE_TEST_SUITE_P(Checks, CheckEnvironmentEndToEnd,
                         ::testing::Values(EndToEndCase{"node_too_old", "node", "failed",
                                                        "Node.js v22.15.1 is too old (requires >= v22.16.0)",
                                                        R"({"version":"v22.15.1"})"},
                                           EndToEndCase{"npm_without_pnpm", "npm", "passed", "npm 10.9.2",
                                                        R"({"npmVersion":"10.9.2"})"},
                                           EndToEndCase{"git", "git", "passed", "Git 2.47.1",
                                                        R"({"version":"2.47.1"})"},
                                           EndToEndCase{"os", "os", "passed", "linux ...", ""}),
                         testing::ParamLabel());

TEST(CheckEnvironmentEndToEndDisk, ReportsTheRootDiskInTenthsOfGigabytes) {
    auto run = run_program(testing::kInvoke, {"check_environment", R"({"checkId":"disk"})"});
    ASSERT_EQ(run.out.rfind("ok ", 0), 0u) << run.out << run.err;
    Json reply = Json::parse(run.out.substr(3));
    // Passed or failed depends on the space free on the machine; a warning is the one status ruled
    // out.
    EXPECT_NE(reply["status"], "warning") << reply.dump();
    ASSERT_TRUE(reply["data"].is_object()) << reply.dump();
    const double total = reply["data"]["totalGb"];
    EXPECT_GT(total, 0.0);
    // 465.8 gives 4658, a whole number; 465.76 would give 4657.6 and fail. The comparison allows
    // for the tiny error of a decimal fraction held in binary.
    EXPECT_DOUBLE_EQ(total * 10, std::round(total * 10));
    EXPECT_NE(reply["detail"].get<std::string>().find("GB"), std::string::npos);
}

}  // namespace
}  // namespace velmarinx
