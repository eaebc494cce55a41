/*
 * Runs do_uninstall_components on a made-up machine and checks the report text, the commands
 * started, the folders left and the user Path. A case's Machine and its npm and gateway answers
 * are set up first; uninstall() then sets the time limits through context() and returns the
 * report, which is compared with the expected text after filled() has put in the real paths. The
 * separate tests cover hung child processes, links in place of files and folders, an install that
 * holds the lock, and folders that resist removal. Failing steps show up as warnings in the
 * report, not as a failed call.
 */
#include <gtest/gtest.h>

#include <future>

#include "commands/maintenance/linux/maintenance_fixture.hpp"
#include "commands/maintenance/uninstall.hpp"
#include "commands/toolkit/install_lock.hpp"
#include "testing/linux/process_state.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Json kRemoved = {{"exit", 0}, {"stdout", "removed 1 package\n"}};

// What the machine holds before the call.
struct Machine {
    bool data_folder = true;
    bool node = true;
    bool git = true;
    bool npm_cache = true;
    bool npm = true;  // the fake's npm is there to be started
};

// One choice on one machine, with what must be reported, run, removed and kept. The last field has
// a default, the untouched Path, so a case names it only when an entry is to go.
struct UninstallCase {
    std::string label;
    // In the order Velmarin, Node.js, git: {false, true, false} chooses Node.js alone.
    UninstallChoice choice;
    Machine machine;
    Json npm_uninstall;  // null: left at the fake's default (unused)
    Json gateway_stop;   // null: the fake's default (stops)
    // The report; "{node}" and "{git}" stand for the two folders' paths.
    std::string report;
    std::vector<std::string> commands;
    // What is gone afterwards, of .velmarin, nodejs, MinGit and npm-cache.
    std::vector<std::string> gone;
    // The user Path afterwards, of "own", "node" and "git" (the installers' entries).
    std::vector<std::string> path = {"own", "node", "git", "own"};
};

class Uninstall : public testing::MaintenanceFixture, public ::testing::WithParamInterface<UninstallCase> {
  protected:
    // Replaces each mark until none is left, searching from the start every time. This ends only
    // because the folder paths do not contain the marks themselves.
    std::string filled(std::string text) const {
        for (auto [mark, value] :
             {std::pair{"{node}", node_folder().string()}, {"{git}", git_folder().string()}})
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, std::string(mark).size(), value);
        return text;
    }
    // Limits and pauses at this scale: 3 s for the gateway stop, 30 s for npm, 150 ms between
    // removal attempts.
    static constexpr double kScale = 0.1;
    // Takes the value without checking for an error, as these tests expect a report even when
    // steps fail. It calls context() again, so a clock set earlier by a test has to survive that
    // call.
    std::string uninstall(const UninstallChoice& choice, double scale = kScale,
                          std::chrono::milliseconds floor = testing::kBusyMachineFloor) {
        return do_uninstall_components(context(scale, floor), choice).value();
    }
};

// Turns Path entries into short names, keeping order and duplicates, so that cases need no real
// paths. For example, an own entry, node/bin, git/cmd and another own entry give own, node, git,
// own. An entry that is neither installer's counts as "own", whatever its text.
std::vector<std::string> entry_names(const std::vector<std::string>& path, const fs::path& node,
                                     const fs::path& git) {
    std::vector<std::string> names;
    for (const auto& entry : path)
        names.push_back(entry == (node / "bin").string()  ? "node"
                        : entry == (git / "cmd").string() ? "git"
                                                          : "own");
    return names;
}

TEST_P(Uninstall, ReportsEachStepAndRemovesOnlyWhatWasChosen) {
    const UninstallCase& c = GetParam();
    // Made even for a machine without Node.js and git, because the check below wants this parent
    // folder to survive in each case.
    fs::create_directories(programs());
    if (c.machine.data_folder) make_data_folder();
    if (c.machine.node) make_node();
    if (c.machine.git) make_git();
    if (c.machine.npm_cache) make_npm_cache();
    if (!c.machine.npm) fake.remove("npm");
    if (!c.npm_uninstall.is_null()) fake.on("npm uninstall", c.npm_uninstall);
    if (!c.gateway_stop.is_null()) fake.on("gateway stop", c.gateway_stop);
    // Written whatever the machine holds, so that the check for "mine" applies to the bare machine
    // too.
    testing::write_file(own_file(), "mine");
    store_user_path();

    EXPECT_EQ(uninstall(c.choice), filled(c.report));
    EXPECT_EQ(commands(), c.commands);

    const std::vector<std::pair<std::string, fs::path>> folders{{".velmarin", data_folder()},
                                                                {"nodejs", node_folder()},
                                                                {"MinGit", git_folder()},
                                                                {"npm-cache", npm_cache()}};
    // Has to keep the order of the folders above, as both lists are read with the same index.
    const std::vector<bool> made{c.machine.data_folder, c.machine.node, c.machine.git, c.machine.npm_cache};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // A folder that was never made is expected to be absent without being listed as gone. With
        // Node.js missing, made[1] is false, so the case lists npm-cache alone.
        bool expect_gone = std::find(c.gone.begin(), c.gone.end(), folders[i].first) != c.gone.end();
        EXPECT_EQ(fs::exists(folders[i].second), made[i] && !expect_gone) << folders[i].first;
    }
    EXPECT_EQ(testing::read_file(own_file()), "mine");
    EXPECT_TRUE(fs::exists(programs()));
    EXPECT_EQ(entry_names(user_path(), node_folder(), git_folder()), c.path);
    // The short names hide the text of the user's own entries, so the entries outside the home
    // folder are compared here in full, order included.
    std::vector<std::string> own;
    for (const auto& entry : user_path())
        if (entry.rfind(home().string(), 0) != 0) own.push_back(entry);
    EXPECT_EQ(own, own_path_entries());
}

// The gateway is stopped before its package is removed. Both commands belong to the Velmarin
// choice; choosing Node.js or git alone starts nothing.
const std::vector<std::string> kVelmarinSteps = {"velmarin gateway stop", "npm uninstall -g velmarin"};

// An empty Machine means that everything is there. An npm that exits with an error gives an
// "attempted" line and a trimmed warning, unless its output says "not installed" in upper or lower
// case; one that cannot start gives a warning alone. In both cases the data folder, if there is
// one, still goes. A missing Node.js or git folder is reported as skipped and its Path entry
// stays, which is why the bare machine keeps the default path; a missing data folder or npm cache
// is not mentioned.
INSTANTIATE_TEST_SUITE_P(
    Cases, Uninstall,
    ::testing::Values(
        UninstallCase{
            "nothing_chosen_starts_nothing", {}, {}, nullptr, nullptr, "Nothing to uninstall.", {}, {}},
        UninstallCase{"velmarin_alone_keeps_nodejs_on_the_path",
                      {true, false, false},
                      {},
                      kRemoved,
                      nullptr,
                      "Velmarin package uninstalled.\nVelmarin config directory removed.",
                      kVelmarinSteps,
                      {".velmarin"}},
        UninstallCase{"not_installed_in_capitals_counts_as_uninstalled",
                      {true, false, false},
                      {},
                      {{"exit", 1}, {"stderr", "npm ERR! velmarin is NOT INSTALLED\n"}},
                      nullptr,
                      "Velmarin package uninstalled.\nVelmarin config directory removed.",
                      kVelmarinSteps,
                      {".velmarin"}},
        // Lower-cased, "INſTALLED" reads "inſtalled" (the long s is a letter of its own, not an s).
        UninstallCase{"not_installed_only_by_case_folding_is_a_warning",
                      {true, false, false},
                      {},
                      {{"exit", 1}, {"stderr", "npm ERR! velmarin is NOT INſTALLED\n"}},
                      nullptr,
                      "Velmarin package uninstall attempted (may have warnings).\n"
                      "Velmarin config directory removed.\n\nWarnings:\nnpm uninstall velmarin warning: npm "
                      "ERR! velmarin is NOT INſTALLED",
                      kVelmarinSteps,
                      {".velmarin"}},
        UninstallCase{"another_npm_failure_is_a_warning",
                      {true, false, false},
                      {},
                      {{"exit", 1}, {"stderr", "\nnpm ERR! code EACCES\n\n"}},
                      nullptr,
                      "Velmarin package uninstall attempted (may have warnings).\n"
                      "Velmarin config directory removed.\n\nWarnings:\nnpm uninstall velmarin warning: npm "
                      "ERR! code EACCES",
                      kVelmarinSteps,
                      {".velmarin"}},
        UninstallCase{"npm_that_cannot_start_and_no_data_folder",
                      {true, false, false},
                      {false, true, true, true, false},
                      nullptr,
                      nullptr,
                      "\n\nWarnings:\nnpm uninstall failed: program not found",
                      {"velmarin gateway stop"},
                      {}},
        UninstallCase{"a_failing_gateway_stop_is_ignored",
                      {true, false, false},
                      {false, true, true, true, true},
                      kRemoved,
                      {{"exit", 1}, {"stderr", "no gateway is running\n"}},
                      "Velmarin package uninstalled.",
                      kVelmarinSteps,
                      {}},
        UninstallCase{"nodejs_alone_with_its_path_entry_and_npm_cache",
                      {false, true, false},
                      {},
                      nullptr,
                      nullptr,
                      "Node.js directory removed: {node}\nnpm cache directory removed.",
                      {},
                      {"nodejs", "npm-cache"},
                      {"own", "git", "own"}},
        UninstallCase{"nodejs_missing_but_npm_cache_there",
                      {false, true, false},
                      {true, false, true, true, true},
                      nullptr,
                      nullptr,
                      "Node.js (portable) directory not found; skipped.\nnpm cache directory removed.",
                      {},
                      {"npm-cache"}},
        UninstallCase{"git_missing",
                      {false, false, true},
                      {true, true, false, true, true},
                      nullptr,
                      nullptr,
                      "MinGit directory not found; skipped.",
                      {},
                      {}},
        UninstallCase{"git_alone_with_its_path_entry",
                      {false, false, true},
                      {},
                      nullptr,
                      nullptr,
                      "MinGit directory removed: {git}",
                      {},
                      {"MinGit"},
                      {"own", "node", "own"}},
        UninstallCase{"all_three",
                      {true, true, true},
                      {},
                      kRemoved,
                      nullptr,
                      "Velmarin package uninstalled.\nVelmarin config directory removed.\n"
                      "Node.js directory removed: {node}\nnpm cache directory removed.\nMinGit directory "
                      "removed: {git}",
                      kVelmarinSteps,
                      {".velmarin", "nodejs", "MinGit", "npm-cache"},
                      {"own", "own"}},
        UninstallCase{"all_three_on_a_bare_machine",
                      {true, true, true},
                      {false, false, false, false, true},
                      {{"exit", 1}, {"stderr", "npm error velmarin not installed\n"}},
                      nullptr,
                      "Velmarin package uninstalled.\nNode.js (portable) directory not found; skipped.\n"
                      "MinGit directory not found; skipped.",
                      kVelmarinSteps,
                      {}}),
    testing::ParamLabel());

TEST_F(Uninstall, EndsHungChildrenWithTheirTrees) {
    // The grandchild would live for 60 s, far beyond the 0.6 s limit, so it can be gone in time
    // only if the whole tree was ended.
    fake.on("gateway stop", {{"hang", true}, {"grandchildMs", 60000}});
    fake.on("npm uninstall", {{"hang", true}});
    // Limits: 0.6 s for the gateway stop, 6 s for npm. The gateway stop's end is not reported,
    // however it came; npm's is.
    EXPECT_EQ(uninstall({true, false, false}, 0.02, testing::kLimitsRunOut),
              "\n\nWarnings:\nnpm uninstall failed: timed out after 300s");
    auto calls = fake.calls();
    // Without any recorded call the loop below would pass without checking anything.
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls)
        EXPECT_TRUE(testing::wait_until_ended(call.pid)) << call.name << " " << call.argv.at(0);
    // The gateway stop's grandchild went with it.
    EXPECT_TRUE(testing::eventually([&] { return fake.running_processes().empty(); }));
}

// Covers a link to a folder and a link to a file. A removal that followed either one would delete
// keep.txt, which lies outside the data folder.
TEST_F(Uninstall, RemovesLinksInTheDataFolderButNotWhatTheyPointAt) {
    fake.on("npm uninstall", kRemoved);
    testing::write_file(root.path() / "projects" / "work" / "keep.txt", "keep");
    testing::write_file(data_folder() / "velmarin.json", "{}");
    fs::create_directory_symlink(root.path() / "projects", data_folder() / "workspace");
    fs::create_symlink(root.path() / "projects" / "work" / "keep.txt", data_folder() / "keep-link");

    EXPECT_EQ(uninstall({true, false, false}),
              "Velmarin package uninstalled.\nVelmarin config directory removed.");
    EXPECT_FALSE(fs::exists(data_folder()));
    EXPECT_EQ(testing::read_file(root.path() / "projects" / "work" / "keep.txt"), "keep");
}

TEST_F(Uninstall, ADataFolderThatIsALinkLosesTheLinkAlone) {
    fake.on("npm uninstall", kRemoved);
    // The link is created inside the home folder, which therefore has to exist first;
    // make_data_folder() is not used here.
    fs::create_directories(home());
    testing::write_file(root.path() / "elsewhere" / "velmarin.json", "{}");
    fs::create_directory_symlink(root.path() / "elsewhere", data_folder());

    EXPECT_EQ(uninstall({true, false, false}),
              "Velmarin package uninstalled.\nVelmarin config directory removed.");
    // Looks at the link itself. A plain exists() follows links and would also report a link left
    // dangling as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_folder())));
    EXPECT_EQ(testing::read_file(root.path() / "elsewhere" / "velmarin.json"), "{}");
}

// Holds the install lock as a running install would and shows that an uninstall on another thread
// does nothing until it is released.
TEST_F(Uninstall, WaitsForARunningInstall) {
    fake.on("npm uninstall", kRemoved);
    make_node();
    // Kept behind a pointer so that the lock can be released in the middle of the test.
    auto install =
        std::make_unique<AllCopiesLock>(lock_install_operations(*context(kScale).os.folders).value());
    auto uninstalling = std::async(std::launch::async, [&] { return uninstall({true, true, false}); });
    // These checks must not leave the test early. The future is destroyed before the lock, and its
    // destructor waits for the uninstall, which in turn waits for the lock, so an early return
    // would hang.
    EXPECT_EQ(uninstalling.wait_for(500ms), std::future_status::timeout);
    EXPECT_TRUE(fs::exists(node_folder()));
    EXPECT_TRUE(commands().empty());
    install.reset();
    // Only the Node.js folder was made, so the report has no line for a data folder or an npm
    // cache.
    EXPECT_EQ(uninstalling.get(),
              "Velmarin package uninstalled.\nNode.js directory removed: " + node_folder().string());
}

TEST_F(Uninstall, AFolderThatResistsIsTriedThreeTimesAndReported) {
    auto clock = std::make_shared<testing::RecordingClock>();
    // Set before uninstall() is called, so that the pauses between attempts are recorded on this
    // clock.
    context(kScale).clock = clock;
    make_node();
    make_git();
    // One stuck file in each folder makes every removal attempt of that folder fail, while its
    // other contents can still go.
    testing::ImmutableFile node_stuck(node_folder() / "bin" / "node-placeholder");
    testing::ImmutableFile git_stuck(git_folder() / "cmd" / "git-placeholder");
    if (!node_stuck.made() || !git_stuck.made()) GTEST_SKIP() << "files cannot be made immutable here";

    // The two folders are handled independently: the failure on Node.js does not keep git from
    // being tried, and each adds its own warning.
    EXPECT_EQ(uninstall({false, true, true}),
              "Node.js directory removal attempted: " + node_folder().string() +
                  "\nMinGit directory removal attempted.\n\nWarnings:\nCould not fully remove Node.js dir: " +
                  node_folder().string() + "\nCould not fully remove MinGit dir: " + git_folder().string());
    // Three attempts have two pauses between them, and two folders make 2 * 2 = 4. There is no
    // pause after the last attempt.
    EXPECT_EQ(clock->pauses(), (std::vector<std::chrono::milliseconds>(4, 150ms)));
    // What could go went: only the resisting files' folders are left.
    EXPECT_FALSE(fs::exists(node_folder() / "lib"));
    EXPECT_FALSE(fs::exists(git_folder() / "mingw64"));
}

}  // namespace
}  // namespace velmarinx
