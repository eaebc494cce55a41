/*
 * Runs reset_installation against a fake npm on a made-up user's machine, then checks its result,
 * the commands it started and what is left on disk. A ResetCase gives npm's answer and says
 * whether there is a data folder; the rest of the machine is built the same way for each case,
 * which lets the test show that Node.js, git, the npm cache and the user Path are left alone. Two
 * further tests cover a data folder that cannot be removed and a missing home folder. The machine
 * and context() have to be set up before run().
 */
#include <gtest/gtest.h>

#include "commands/maintenance/linux/maintenance_fixture.hpp"
#include "commands/maintenance/reset_installation.hpp"
#include "testing/command_call.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

struct ResetCase {
    std::string label;
    Json npm_uninstall;  // null: npm cannot be started
    bool data_folder;
    std::string error;   // "" when the reset succeeds
    double scale = 0.1;  // npm's limit: 30 s; a hang case's 3 s at 0.01
    std::chrono::milliseconds floor = testing::kBusyMachineFloor;  // kLimitsRunOut for a hang case
};

class Reset : public testing::MaintenanceFixture, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(Reset, RemovesThePackageAndTheDataFolderOrFailsOnTheFirstStep) {
    const ResetCase& c = GetParam();
    context(c.scale, c.floor);
    if (c.data_folder) make_data_folder();
    make_node();
    make_git();
    make_npm_cache();
    store_user_path();
    // Taken before the run and compared at the end, since a reset has to leave the stored entries
    // as they were.
    const auto path_before = user_path();
    if (c.npm_uninstall.is_null())
        fake.remove("npm");
    else
        fake.on("npm uninstall", c.npm_uninstall);

    Outcome outcome = run(reset_installation);
    EXPECT_EQ(outcome.ok() ? "" : outcome.error(), c.error);
    if (outcome.ok()) {
        EXPECT_TRUE(outcome.value().is_null());
    }
    // An npm that could not be started leaves no record, so that case expects an empty list and
    // not the attempted command.
    EXPECT_EQ(commands(), c.npm_uninstall.is_null() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"npm uninstall -g velmarin"});
    // The data folder goes only when the package went; nothing else is touched.
    EXPECT_EQ(fs::exists(data_folder()), c.data_folder && !c.error.empty());
    // The test does not write this file itself, so a case without make_data_folder() expects an
    // empty text.
    EXPECT_EQ(testing::read_file(own_file()), c.data_folder ? "mine" : "");
    EXPECT_TRUE(fs::exists(node_folder() / "bin"));
    EXPECT_TRUE(fs::exists(git_folder() / "cmd"));
    EXPECT_TRUE(fs::exists(npm_cache()));
    EXPECT_EQ(user_path(), path_before);
    // A hung npm must not outlive the call that started it.
    for (const auto& call : fake.calls())
        EXPECT_TRUE(testing::wait_until_ended(call.pid));
}

// The hang case waits 300 s * 0.01 = 3 s, yet its error names the unscaled 300s. The "not
// installed" text is matched by case, so capitals turn the same answer into a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reset,
    ::testing::Values(
        ResetCase{"removed", {{"exit", 0}}, true, ""},
        ResetCase{"nothing_to_remove", {{"exit", 0}}, false, ""},
        ResetCase{"npm_says_not_installed",
                  {{"exit", 1}, {"stderr", "npm ERR! velmarin is not installed\n"}},
                  true,
                  ""},
        ResetCase{"not_installed_in_capitals_is_a_failure",
                  {{"exit", 1}, {"stderr", "npm ERR! velmarin is NOT INSTALLED\n"}},
                  true,
                  "Failed to uninstall velmarin: npm ERR! velmarin is NOT INSTALLED\n"},
        ResetCase{"npm_fails_with_its_error_output_untrimmed",
                  {{"exit", 1}, {"stdout", "ignored\n"}, {"stderr", "  npm ERR! code EACCES\n\n"}},
                  true,
                  "Failed to uninstall velmarin:   npm ERR! code EACCES\n\n"},
        ResetCase{"npm_cannot_start", nullptr, true, "Failed to uninstall velmarin: program not found"},
        ResetCase{"npm_hangs",
                  {{"hang", true}},
                  true,
                  "Failed to uninstall velmarin: timed out after 300s",
                  0.01,
                  testing::kLimitsRunOut}),
    testing::ParamLabel());

TEST_F(Reset, ADataFolderThatResistsFailsAtOnce) {
    auto clock = std::make_shared<testing::RecordingClock>();
    context(0.1).clock = clock;
    make_data_folder();
    // The package is removed without trouble here; this one file inside the folder is what makes
    // the second step fail.
    testing::ImmutableFile stuck(data_folder() / "logs" / "gateway.log");
    if (!stuck.made()) GTEST_SKIP() << "files cannot be made immutable here";
    fake.on("npm uninstall", {{"exit", 0}});

    Outcome outcome = run(reset_installation);
    // Ends the test on an unexpected success, because the next line reads the error.
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with("Failed to remove config directory: ")) << outcome.error();
    // No second try, no pause before one.
    EXPECT_TRUE(clock->pauses().empty());
    EXPECT_TRUE(fs::exists(data_folder() / "logs" / "gateway.log"));
}

TEST_F(Reset, FailsWithoutAHomeFolderAfterRemovingThePackage) {
    std::filesystem::create_directories(root.path() / "private");
    // The home folder is looked up only after npm has run, so the command is still recorded
    // although the reset fails.
    context(0.1).os.folders = std::make_shared<testing::NoHomeFolders>(root.path() / "private");
    fake.on("npm uninstall", {{"exit", 0}});
    Outcome outcome = run(reset_installation);
    EXPECT_EQ(outcome.ok() ? "" : outcome.error(), "Cannot determine home directory");
    EXPECT_EQ(commands(), std::vector<std::string>{"npm uninstall -g velmarin"});
}

}  // namespace
}  // namespace velmarinx
