#include <gtest/gtest.h>

#include "commands/toolkit/npm_prefix.hpp"
#include "testing/param_label.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/scripted_processes.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedAnswer;
using testing::TempDir;

class NpmPrefix : public ::testing::Test {
  protected:
    void SetUp() override { reset_npm_prefix_cache(); }
    void TearDown() override { reset_npm_prefix_cache(); }
    // npm lives in `tools`, which the PATH names; each call replaces its earlier answer.
    void fake_npm(ScriptedAnswer answer) { processes->on("npm", std::move(answer)).place("npm", tools); }

    TempDir root;
    std::filesystem::path tools = root / "tools";
    CommandContext context = testing::sandbox_context(root.path(), tools.string() + ":/usr/bin:/bin");
    std::shared_ptr<testing::ScriptedProcesses> processes = testing::script_processes(context);
};

TEST_F(NpmPrefix, UsableAnswerIsTrimmedAndCachedUntilReset) {
    fake_npm(ScriptedAnswer::prints("/home/anna/.npm-global\n"));
    EXPECT_EQ(npm_global_prefix(context), "/home/anna/.npm-global");
    fake_npm(ScriptedAnswer::prints("/elsewhere\n"));
    EXPECT_EQ(npm_global_prefix(context), "/home/anna/.npm-global");
    reset_npm_prefix_cache();
    EXPECT_EQ(npm_global_prefix(context), "/elsewhere");
}

TEST_F(NpmPrefix, ArgumentsAndPathAreNpmsOwn) {
    // npm is found on the current PATH and asked exactly "config get prefix"; other arguments
    // would meet no npm at all.
    processes->on("npm", {"config", "get", "prefix"}, ScriptedAnswer::prints("/ok\n")).place("npm", tools);
    EXPECT_EQ(npm_global_prefix(context), "/ok");
}

struct UnusableCase {
    std::string label;
    ScriptedAnswer answer;
};

class NpmPrefixUnusable : public NpmPrefix, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(NpmPrefixUnusable, GivesNothingAndCachesNothing) {
    fake_npm(GetParam().answer);
    EXPECT_EQ(npm_global_prefix(context), std::nullopt);
    fake_npm(ScriptedAnswer::prints("/later\n"));
    EXPECT_EQ(npm_global_prefix(context), "/later");
}

INSTANTIATE_TEST_SUITE_P(
    Table, NpmPrefixUnusable,
    ::testing::Values(UnusableCase{"Warning", ScriptedAnswer::prints("npm WARN config something\n")},
                      UnusableCase{"Failure", ScriptedAnswer::prints("/x\n", 1)},
                      UnusableCase{"Blank", ScriptedAnswer::prints("  \n")},
                      UnusableCase{"InvalidUtf8", ScriptedAnswer::prints("/home/\xff")},
                      UnusableCase{"OnlyStderr", ScriptedAnswer::prints_error("/x\n")},
                      UnusableCase{"CannotStart", ScriptedAnswer::cannot_start("Permission denied")},
                      UnusableCase{"Hang", ScriptedAnswer::hangs()},
                      UnusableCase{"Relative", ScriptedAnswer::prints("npm-global\n")},
                      // Kept to its first 64 KiB, as every child's answer: cut, it names no folder.
                      UnusableCase{"LongerThanWhatIsKept",
                                   ScriptedAnswer::prints("/" + std::string(100 * 1024, 'a') + "\n")}),
    testing::ParamLabel());

TEST_F(NpmPrefix, MissingNpmGivesNothing) {
    // There is an npm, but in a folder the PATH does not name.
    fake_npm(ScriptedAnswer::prints("/x\n"));
    context.os.environment->set_path("/usr/bin:/bin");
    EXPECT_EQ(npm_global_prefix(context), std::nullopt);
}

TEST_F(NpmPrefix, HangingNpmIsEndedWithItsWholeTree) {
    context.limits.scale = 2;
    fake_npm(ScriptedAnswer::hangs());
    EXPECT_EQ(npm_global_prefix(context), std::nullopt);
    // Three seconds, scaled; past them the whole tree goes, whatever npm started.
    auto calls = processes->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].options.time_limit, 6000ms);
    EXPECT_EQ(calls[0].options.on_timeout, OnTimeout::KillTree);
}

}  // namespace
}  // namespace velmarinx
