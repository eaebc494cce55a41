/*
 * Exercises the clean-up between two npm install attempts on real files in a temporary folder,
 * with npm itself scripted. The fixture makes npm name a prefix inside the sandbox, and each test
 * lays out leftovers, passes an error text that selects the branches, and may swap the function
 * that removes a folder. Afterwards the log lines, the files left, the recorded pauses and the npm
 * calls are compared. The two parameterised suites script the same npm arguments a second time
 * after SetUp, so they depend on the later answer replacing the earlier one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/install/npm_retry_cleanup.hpp"
#include "support/text.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An event under another name is turned into an "unexpected" line and not dropped, so that a
// comparison of the whole list fails and shows the name.
std::vector<std::string> log_lines(const testing::RecordingSink& window) {
    std::vector<std::string> lines;
    for (const auto& [name, payload] : window.events())
        lines.push_back(name == "velmarin-install-log" ? payload.get<std::string>() : "unexpected " + name);
    return lines;
}

// A global npm prefix as a failed install leaves it: staging folders, shims, the package folder,
// and names next to them that must survive.
class RetryCleanup : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scripted processes must be attached to the context before any answer can be
        // registered on them, and both must be done before a test calls the clean-up.
        processes_ = testing::script_processes(context_);
        context_.clock = clock_;
        // The line break is what a command prints after its answer. The clean-up has to strip it,
        // or the folders it builds from the prefix would not match the ones on disk.
        processes_->on("npm", {"config", "get", "prefix"},
                       testing::ScriptedAnswer::prints(prefix_.string() + "\n"));
        processes_->on("npm", {"cache", "clean", "--force"}, testing::ScriptedAnswer::prints(""));
        // Having lib/node_modules in place makes it the folder that is cleaned; one test removes
        // lib to reach the other layout.
        fs::create_directories(modules_);
    }

    // Without a second argument the real removal runs. Tests that need failures pass their own
    // function, which lets them count the tries without having to lock a folder.
    void clean_up(const std::string& error, const FolderRemover& remove = remove_folder_tree) {
        clean_up_before_retry(context_, window_, "velmarin-install", error, "/npm/path", remove);
    }

    // Every npm call ran on the PATH the install gave, and the cache clean came last.
    void expect_npm_calls(std::size_t count) {
        auto calls = processes_->calls();
        // An ASSERT in a helper returns only from the helper, not from the test. It still keeps
        // the code below from calling back() on an empty list when calls are expected.
        ASSERT_EQ(calls.size(), count);
        for (const auto& call : calls)
            EXPECT_EQ(*testing::env_override(call.command, "PATH"), "/npm/path");
        EXPECT_EQ(calls.back().command.arguments, (std::vector<std::string>{"cache", "clean", "--force"}));
    }

    testing::TempDir root_;
    // Each path is derived from the member above it, so the order of declaration has to stay as it
    // is.
    fs::path prefix_ = root_ / "prefix";
    fs::path modules_ = prefix_ / "lib" / "node_modules";
    CommandContext context_ = testing::sandbox_context(root_.path());
    std::shared_ptr<testing::ScriptedProcesses> processes_;
    std::shared_ptr<testing::RecordingClock> clock_ = std::make_shared<testing::RecordingClock>();
    testing::RecordingSink window_;
};

TEST_F(RetryCleanup, StagingCleanupTakesExactlyTheStagingEntries) {
    testing::write_file(modules_ / ".velmarin-Ab12/package.json", "{}");
    // A staging entry can also be a plain file, so the clean-up must not look at folders alone.
    testing::write_file(modules_ / ".velmarin~x", "partial");
    testing::write_file(root_ / "outside/keep.txt", "kept");
    // The link bears a staging name but leads to a folder outside the prefix, which shows whether
    // removal follows links.
    fs::create_directory_symlink(root_ / "outside", modules_ / ".velmarin-linked");
    // Each name misses the pattern in one way: nothing after the name, no leading dot, a capital
    // letter, an underscore in place of "-" or "~", or no likeness at all.
    for (const char* survivor : {".velmarin", "velmarin-abc", ".Velmarin-abc", ".velmarin_x", "other"})
        testing::write_file(modules_ / survivor / "file", "kept");

    clean_npm_staging_dirs(modules_);

    EXPECT_FALSE(fs::exists(modules_ / ".velmarin-Ab12"));
    EXPECT_FALSE(fs::exists(modules_ / ".velmarin~x"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(modules_ / ".velmarin-linked")));
    // Removing the link must leave its target's contents alone; a recursive delete that followed
    // it would have emptied the outside folder.
    EXPECT_EQ(testing::read_file(root_ / "outside/keep.txt"), "kept");
    for (const char* survivor : {".velmarin", "velmarin-abc", ".Velmarin-abc", ".velmarin_x", "other"})
        EXPECT_TRUE(fs::exists(modules_ / survivor / "file")) << survivor;
}

TEST_F(RetryCleanup, StagingCleanupOfAMissingFolderDoesNothing) {
    // A folder that does not exist is a normal case: the call returns without throwing and touches
    // nothing else.
    clean_npm_staging_dirs(root_ / "missing");
    EXPECT_TRUE(fs::exists(modules_));
}

TEST_F(RetryCleanup, BothCausesRunBothBranchesThenTakeTheLeftoverAndCleanTheCache) {
    testing::write_file(modules_ / ".velmarin-1/x", "");
    testing::write_file(modules_ / "velmarin/package.json", "{}");
    fs::create_directories(prefix_ / "bin");
    // The target is relative to bin, so it resolves to velmarin.mjs in the package folder. Only
    // package.json was written there, which is why the link leads nowhere.
    fs::create_symlink("../lib/node_modules/velmarin/velmarin.mjs",
                       prefix_ / "bin" / "velmarin");  // dangling
    testing::write_file(prefix_ / "bin" / "velmarin.ps1", "");
    testing::write_file(prefix_ / "bin" / "other", "kept");

    // EEXIST comes first in this text, yet the log below has the ENOTEMPTY branch first: the order
    // of the branches is fixed and does not follow the message.
    clean_up("Process exited with status: exit code: 1. Output: npm error code EEXIST ... ENOTEMPTY");

    const std::string bin = (prefix_ / "bin").string();
    // The whole list is compared, so it also pins what stays silent: neither the removed staging
    // folder nor a successful cache clean gets a line of its own.
    EXPECT_EQ(log_lines(window_), (std::vector<std::string>{
                                      "Cleaning up before retry...",
                                      "ENOTEMPTY detected — cleaning stale staging directories...",
                                      "EEXIST detected — removing conflicting files...",
                                      "Removing conflicting " + bin + "/velmarin",
                                      "Removing conflicting " + bin + "/velmarin.ps1",
                                      "Removing leftover " + (modules_ / "velmarin").string(),
                                  }));
    EXPECT_FALSE(fs::exists(modules_ / ".velmarin-1"));
    // For a dangling link plain exists() is false even while the link is still there, because it
    // follows it. Asking symlink_status looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(prefix_ / "bin" / "velmarin")));
    EXPECT_FALSE(fs::exists(prefix_ / "bin" / "velmarin.ps1"));
    EXPECT_TRUE(fs::exists(prefix_ / "bin" / "other"));
    EXPECT_FALSE(fs::exists(modules_ / "velmarin"));
    EXPECT_TRUE(clock_->pauses().empty());
    // The two calls are the prefix query and the cache clean.
    expect_npm_calls(2);
}

TEST_F(RetryCleanup, EexistWithoutShimsLogsOneLine) {
    // The code is recognised in lower case too. With no shim in bin, the branch writes its heading
    // and no removal line.
    clean_up("eexist");
    EXPECT_EQ(log_lines(window_),
              (std::vector<std::string>{"Cleaning up before retry...",
                                        "EEXIST detected — removing conflicting files..."}));
}

TEST_F(RetryCleanup, WithoutLibNodeModulesThePrefixsOwnNodeModulesIsUsed) {
    // SetUp made lib/node_modules, which would be preferred, so it has to go before the other
    // layout can be chosen.
    fs::remove_all(prefix_ / "lib");
    testing::write_file(prefix_ / "node_modules" / ".velmarin-2/x", "");
    testing::write_file(prefix_ / "node_modules" / "velmarin/x", "");
    clean_up("ENOTEMPTY");
    EXPECT_FALSE(fs::exists(prefix_ / "node_modules" / ".velmarin-2"));
    EXPECT_FALSE(fs::exists(prefix_ / "node_modules" / "velmarin"));
}

TEST_F(RetryCleanup, ALeftoverLinkGoesButNotWhatItPointsTo) {
    testing::write_file(root_ / "checkout/package.json", "{}");
    fs::create_directory_symlink(root_ / "checkout", modules_ / "velmarin");
    // This text names neither error code, yet the leftover package entry is still taken: that step
    // does not depend on the cause of the failure.
    clean_up("something");
    EXPECT_FALSE(fs::exists(fs::symlink_status(modules_ / "velmarin")));
    EXPECT_EQ(testing::read_file(root_ / "checkout/package.json"), "{}");
}

TEST_F(RetryCleanup, AFolderThatResistsTwiceIsTriedThreeTimesWithTwoPauses) {
    testing::write_file(modules_ / "velmarin/x", "");
    int tries = 0;
    // Tries 1 and 2 report failure and leave the folder as it was; try 3 hands over to the real
    // removal, after which nothing is left to repeat.
    clean_up("x", [&](const fs::path& folder) -> Result<void> {
        if (++tries < 3) return Failure{"in use"};
        return remove_folder_tree(folder);
    });
    EXPECT_EQ(tries, 3);
    EXPECT_FALSE(fs::exists(modules_ / "velmarin"));
    // A pause stands only between two tries, so three tries make two pauses of 1.5 seconds each,
    // recorded by the clock.
    EXPECT_EQ(clock_->pauses(), (std::vector<std::chrono::milliseconds>{1500ms, 1500ms}));
    EXPECT_EQ(log_lines(window_).back(), "Removing leftover " + (modules_ / "velmarin").string());
}

TEST_F(RetryCleanup, AFolderThatNeverGoesStaysWithoutAMessage) {
    testing::write_file(modules_ / "velmarin/x", "");
    int tries = 0;
    clean_up("x", [&](const fs::path&) -> Result<void> {
        ++tries;
        return Failure{"in use"};
    });
    EXPECT_EQ(tries, 3);
    EXPECT_TRUE(fs::exists(modules_ / "velmarin/x"));
    EXPECT_EQ(clock_->pauses().size(), 2u);
    // The two lines are the opening one and "Removing leftover"; giving up adds none.
    EXPECT_EQ(log_lines(window_).size(), 2u);
    // A folder that cannot be removed does not stop the clean-up, which still goes on to the
    // cache.
    expect_npm_calls(2);
}

TEST_F(RetryCleanup, ARemovalThatReportsFailureButLeftNothingIsNotRepeated) {
    testing::write_file(modules_ / "velmarin/x", "");
    int tries = 0;
    // The folder is really deleted but failure is returned. Whether to try again must be decided
    // by what is still on disk, since trusting the result would cost two pauses for nothing.
    clean_up("x", [&](const fs::path& folder) -> Result<void> {
        ++tries;
        (void)remove_folder_tree(folder);
        return Failure{"reported a failure"};
    });
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(clock_->pauses().empty());
}

struct UnusablePrefix {
    std::string label;
    testing::ScriptedAnswer answer;
};

// The base fixture is already a Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RetryCleanupPrefix : public RetryCleanup, public ::testing::WithParamInterface<UnusablePrefix> {};

// Nothing is deleted under an answer that is no single absolute folder; only the cache is cleaned.
TEST_P(RetryCleanupPrefix, AnUnusablePrefixSkipsEveryDeletion) {
    // Both kinds of leftover are laid out and the error names both codes, so that every deletion
    // step would have something to take if the prefix were accepted.
    testing::write_file(modules_ / ".velmarin-3/x", "");
    testing::write_file(modules_ / "velmarin/x", "");
    processes_->on("npm", {"config", "get", "prefix"}, GetParam().answer);

    clean_up("ENOTEMPTY EEXIST");

    // With no usable prefix the branches are not even entered, as the missing "detected" lines
    // show despite both codes in the error.
    EXPECT_EQ(log_lines(window_), std::vector<std::string>{"Cleaning up before retry..."});
    EXPECT_TRUE(fs::exists(modules_ / ".velmarin-3/x"));
    EXPECT_TRUE(fs::exists(modules_ / "velmarin/x"));
    EXPECT_EQ(processes_->calls().back().command.arguments,
              (std::vector<std::string>{"cache", "clean", "--force"}));
}

// Each answer fails a different condition: there must be text, the program must start, the path
// must be absolute, the folder must exist, and the answer must be one line. "/\n/tmp\n" holds two
// existing absolute folders, so only the line count can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Answers, RetryCleanupPrefix,
    ::testing::Values(
        UnusablePrefix{"Empty", testing::ScriptedAnswer::prints("  \n")},
        UnusablePrefix{"CannotStart", testing::ScriptedAnswer::cannot_start("program not found")},
        UnusablePrefix{"Relative", testing::ScriptedAnswer::prints("relative\n")},
        UnusablePrefix{"Missing", testing::ScriptedAnswer::prints("/no/such/prefix\n")},
        UnusablePrefix{"Warning", testing::ScriptedAnswer::prints("npm warn config something\n")},
        UnusablePrefix{"TwoLines", testing::ScriptedAnswer::prints("/\n/tmp\n")}),
    testing::ParamLabel());

struct HangingNpm {
    std::string label;
    std::vector<std::string> hanging;  // npm's arguments
    std::vector<std::string> log;      // after "Cleaning up before retry..."; MODULES: node_modules
    // True for the hung prefix query, since without a prefix no folder is known to delete from;
    // false for the cache clean, which runs after the deletions.
    bool leftover_stays;
};

class RetryCleanupHang : public RetryCleanup, public ::testing::WithParamInterface<HangingNpm> {};

// A hung npm must not hold the install, and the installers' lock with it: each query ends at its
// limit with everything it started, says so, and the clean-up goes on.
TEST_P(RetryCleanupHang, EndsTheHungNpmAtItsLimitAndSaysSo) {
    testing::write_file(modules_ / "velmarin/x", "");
    processes_->on("npm", GetParam().hanging, testing::ScriptedAnswer::hangs());

    clean_up("ENOTEMPTY");

    std::vector<std::string> expected = {"Cleaning up before retry..."};
    // The temporary folder is known only while a test runs, long after the parameter list was
    // built, so the cases carry a placeholder that is filled in here.
    for (const std::string& line : GetParam().log)
        expected.push_back(replace_every(line, "MODULES", modules_.string()));
    EXPECT_EQ(log_lines(window_), expected);
    EXPECT_EQ(fs::exists(modules_ / "velmarin/x"), GetParam().leftover_stays);
    // The check covers each call made, not just the one that hangs, so a new npm query added
    // without a time limit fails here as well.
    for (const auto& call : processes_->calls()) {
        ASSERT_TRUE(call.options.time_limit.has_value()) << call.command.arguments.front();
        EXPECT_EQ(call.options.on_timeout, OnTimeout::KillTree);
    }
    EXPECT_EQ(processes_->calls().back().command.arguments,
              (std::vector<std::string>{"cache", "clean", "--force"}));
}

// The two limits differ: 30 seconds for the prefix query and 120 for the cache clean. When the
// prefix query hangs, the ENOTEMPTY line is missing because its branch needs the folder that the
// query would have named.
INSTANTIATE_TEST_SUITE_P(
    Queries, RetryCleanupHang,
    ::testing::Values(
        HangingNpm{
            "Prefix", {"config", "get", "prefix"}, {"npm config get prefix timed out after 30s."}, true},
        HangingNpm{"CacheClean",
                   {"cache", "clean", "--force"},
                   {"ENOTEMPTY detected — cleaning stale staging directories...",
                    "Removing leftover MODULES/velmarin", "npm cache clean --force timed out after 120s."},
                   false}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
