/*
 * Runs npm_global_prefix against a shell script that stands in for npm, in a folder placed first
 * on the sandbox's PATH. The answer is cached for the whole process, so the fixture clears the
 * cache before and after each test. Tests swap the script between two calls: the old answer shows
 * the cache was used, the new one that npm was asked again.
 */
#include <gtest/gtest.h>

#include "commands/toolkit/npm_prefix.hpp"
#include "support/param_label.hpp"
#include "support/process_state.hpp"
#include "support/sandbox_context.hpp"
#include "support/temp_dir.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using testing::TempDir;

class NpmPrefix : public ::testing::Test {
  protected:
    void SetUp() override { reset_npm_prefix_cache(); }
    void TearDown() override { reset_npm_prefix_cache(); }
    void fake_npm(const std::string& body) { testing::write_tool(tools, "npm", body); }

    // The order matters: tools is built from root, and context from both.
    TempDir root;
    std::filesystem::path tools = root / "tools";
    CommandContext context = testing::sandbox_context(root.path(), tools.string() + ":/usr/bin:/bin");
};

TEST_F(NpmPrefix, UsableAnswerIsTrimmedAndCachedUntilReset) {
    fake_npm(R"(printf '/home/anna/.npm-global\n')");
    EXPECT_EQ(npm_global_prefix(context), "/home/anna/.npm-global");
    fake_npm("echo /elsewhere");
    EXPECT_EQ(npm_global_prefix(context), "/home/anna/.npm-global");
    reset_npm_prefix_cache();
    EXPECT_EQ(npm_global_prefix(context), "/elsewhere");
}

TEST_F(NpmPrefix, ArgumentsAndPathAreNpmsOwn) {
    // npm is found on the current PATH and asked exactly "config get prefix".
    fake_npm(R"([ "$*" = "config get prefix" ] && echo /ok || echo "npm ERR wrong args: $*")");
    EXPECT_EQ(npm_global_prefix(context), "/ok");
}

struct UnusableCase {
    std::string label;
    std::string body;
};

class NpmPrefixUnusable : public NpmPrefix, public ::testing::WithParamInterface<UnusableCase> {};

// A cached failure would hide the second script, so "/later" proves that npm was asked again.
TEST_P(NpmPrefixUnusable, GivesNothingAndCachesNothing) {
    fake_npm(GetParam().body);
    EXPECT_EQ(npm_global_prefix(context), std::nullopt);
    fake_npm("echo /later");
    EXPECT_EQ(npm_global_prefix(context), "/later");
}

// Failure prints a usable path but exits with 1. InvalidUtf8 ends in byte 0xFF, which cannot occur
// in UTF-8.
INSTANTIATE_TEST_SUITE_P(Table, NpmPrefixUnusable,
                         ::testing::Values(UnusableCase{"Warning", "echo 'npm WARN config something'"},
                                           UnusableCase{"Failure", "echo /x; exit 1"},
                                           UnusableCase{"Blank", "printf '  \\n'"},
                                           UnusableCase{"InvalidUtf8", "printf '/home/\\377'"},
                                           UnusableCase{"OnlyStderr", "echo /x >&2"}),
                         testing::ParamLabel());

TEST_F(NpmPrefix, MissingNpmGivesNothing) {
    // Leaves out /usr/bin and /bin, where the machine may have a real npm.
    context.os.environment->set_path(tools.string());
    EXPECT_EQ(npm_global_prefix(context), std::nullopt);
}

TEST_F(NpmPrefix, HangingNpmIsEndedWithItsWholeTree) {
    auto pid_file = root / "helper.pid";
    // The script starts a background sleep, records its pid from $! and waits for it. Ending only
    // the shell would leave that sleep running for up to ten minutes.
    fake_npm("sleep 600 &\necho $! > '" + pid_file.string() + "'\nwait");
    EXPECT_EQ(npm_global_prefix(context), std::nullopt);
    pid_t helper = std::stoi(trim_unicode(testing::read_file(pid_file)));
    EXPECT_TRUE(testing::wait_until_ended(helper));
}

}  // namespace
}  // namespace velmarinx
