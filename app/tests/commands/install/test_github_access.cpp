/*
 * Checks the two forms in which the GitHub URL rewrites reach git: the text of a config file, and
 * numbered environment variables. Both start from the pairs that github_rewrite_pairs builds, with
 * or without a proxy prefix. The results are compared exactly, so a changed order, tab or line end
 * fails a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/install/github_access.hpp"

namespace velmarinx {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

TEST(GitConfigText, WithoutAProxyHoldsTheOneSectionOfThreeLines) {
    EXPECT_EQ(git_config_text(github_rewrite_pairs(std::nullopt)),
              "[url \"https://github.com/\"]\n"
              "\tinsteadOf = ssh://git@github.com/\n"
              "\tinsteadOf = git@github.com:\n");
}

TEST(GitConfigText, WithAProxyAddsItsSectionOfTwoLines) {
    EXPECT_EQ(git_config_text(github_rewrite_pairs("https://proxy.example/https://github.com/")),
              "[url \"https://github.com/\"]\n"
              "\tinsteadOf = ssh://git@github.com/\n"
              "\tinsteadOf = git@github.com:\n"
              "[url \"https://proxy.example/https://github.com/\"]\n"
              "\tinsteadOf = https://github.com/\n");
}

TEST(GitConfigText, PairsWhoseKeyIsNoRewriteAreLeftOut) {
    auto pairs = github_rewrite_pairs(std::nullopt);
    pairs.push_back({"core.sshCommand", "x"});
    // Passes separate checks for "url." and ".insteadOf", since both can claim its single dot: it
    // has 13 characters where the two need 14, which leaves no base URL between them.
    pairs.push_back({"url.insteadOf", "start and end overlap"});
    pairs.push_back({"url.B.insteadOf", "b"});
    EXPECT_EQ(git_config_text(pairs),
              "[url \"https://github.com/\"]\n"
              "\tinsteadOf = ssh://git@github.com/\n"
              "\tinsteadOf = git@github.com:\n"
              "[url \"B\"]\n"
              "\tinsteadOf = b\n");
}

// Indexes start at 0 and the count must match, as git reads only the entries below
// GIT_CONFIG_COUNT. Pairs 0 and 1 share a key and stay separate entries, because insteadOf may
// hold several values.
TEST(GitConfigEnvironment, NumbersThePairsInOrderAfterTheFileAndTheCount) {
    EXPECT_EQ(git_config_environment(github_rewrite_pairs("P/"), std::string("/tmp/x.gitconfig")),
              (Variables{{"GIT_CONFIG_GLOBAL", "/tmp/x.gitconfig"},
                         {"GIT_CONFIG_COUNT", "3"},
                         {"GIT_CONFIG_KEY_0", "url.https://github.com/.insteadOf"},
                         {"GIT_CONFIG_VALUE_0", "ssh://git@github.com/"},
                         {"GIT_CONFIG_KEY_1", "url.https://github.com/.insteadOf"},
                         {"GIT_CONFIG_VALUE_1", "git@github.com:"},
                         {"GIT_CONFIG_KEY_2", "url.P/.insteadOf"},
                         {"GIT_CONFIG_VALUE_2", "https://github.com/"}}));
}

TEST(GitConfigEnvironment, WithoutAFileOnlyTheVariablesCarryThePairs) {
    auto variables = git_config_environment(github_rewrite_pairs(std::nullopt), std::nullopt);
    // One count plus a key and a value for each of two pairs: 1 + 2 * 2 = 5, so no
    // GIT_CONFIG_GLOBAL is set.
    ASSERT_EQ(variables.size(), 5u);
    EXPECT_EQ(variables[0], (std::pair<std::string, std::string>{"GIT_CONFIG_COUNT", "2"}));
}

}  // namespace
}  // namespace velmarinx
