/*
 * Runs the Feishu commands against a fake velmarin program and compares their outcomes with the
 * command lines it recorded. A test scripts the fake's answers by the leading words of a command,
 * then sends the command through the fixture's call and reads the Outcome. Configuring takes two
 * program calls in a fixed order, while checking and installing take one each. Two parameterized
 * suites cover how the exit code and the two output streams shape the replies to checking and
 * installing.
 */
#include "config_fixture.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

class Feishu : public testing::ConfigFixture {
  protected:
    Outcome configure_app(const std::string& id, const std::string& secret) {
        return call(configure_feishu, {{"appId", id}, {"appSecret", secret}});
    }
    void TearDown() override {
        // The search is case-sensitive: planted text such as secret-1 or "rejected secret" would
        // match, while the permitted message about appSecret does not. Each test on this fixture
        // therefore also checks that none of it was printed.
        EXPECT_EQ(standard_error.find("secret"), std::string::npos) << standard_error;
        testing::ConfigFixture::TearDown();
    }
};

TEST_F(Feishu, IdAndSecretReachVelmarinUnchangedOneAfterTheOther) {
    // The blank, ampersand, quotes and percent signs would be split or expanded if a shell handled
    // the command line, so an unchanged id shows that each argument travels as one word.
    const std::string id = "cli_a1 & \"b\" %c%";
    Outcome outcome = configure_app(id, testing::kHostileSecret);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(outcome.value().is_null());
    std::vector<std::vector<std::string>> argv;
    for (const auto& c : fake.velmarin_calls())
        argv.push_back(c.argv);
    EXPECT_EQ(argv, (std::vector<std::vector<std::string>>{
                        {"config", "set", "channels.feishu.appId", id},
                        {"config", "set", "channels.feishu.appSecret", testing::kHostileSecret}}));
    EXPECT_EQ(fake.stored_config(),
              (Json{{"channels.feishu.appId", id}, {"channels.feishu.appSecret", testing::kHostileSecret}}));
}

TEST_F(Feishu, AFailedStepNamesItselfAndNeverVelmarinsOutput) {
    fake.on("config set", {{"exit", 1}, {"stderr", "rejected secret\n"}});
    Outcome first = configure_app("id", "secret-1");
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "Failed to set Feishu appId");
    // A single call shows that the command stopped at the failed appId step and did not go on to
    // send the secret.
    EXPECT_EQ(fake.velmarin_calls().size(), 1u);

    // The fake counts calls across the test: the first one above, then this command's two.
    fake.on("config set",
            Json::array({Json::object(), Json::object(), {{"exit", 1}, {"stdout", "secret-2 refused"}}}));
    // The array's first entry stands for the call already made. This command's appId step gets the
    // empty second entry, which means success without output, and its appSecret step gets the
    // failing third.
    Outcome second = configure_app("id", "secret-2");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "Failed to set Feishu appSecret");
}

TEST_F(Feishu, VelmarinIsLookedForOnThePathTheProgramHasForConfiguringOnly) {
    // Velmarin's folder reaches the user's stored Path only after the program started.
    auto& ctx = context();
    // From here the program's own path leaves out the fake's folder, and only the stored file
    // written below names it. Configuring goes by the first and fails, while the check also finds
    // the second.
    ctx.os.environment->set_path("/usr/bin:/bin");
    testing::write_file(root / "etc/environment", "");
    testing::write_file(root / "home/.config/environment.d/60-velmarinx.conf",
                        "PATH=" + fake.bin_dir().string() + ":${PATH}\n");
    Outcome configured = configure_app("id", "s");
    ASSERT_FALSE(configured.ok());
    EXPECT_EQ(configured.error(), "velmarin is not installed or not in PATH");
    Outcome checked = call(check_feishu_plugin);
    // Success is what matters here: if velmarin had not been found, the check would return an
    // error rather than the answer false.
    ASSERT_TRUE(checked.ok()) << checked.error();
    EXPECT_EQ(checked.value(), false);
}

struct ListCase {
    std::string label;
    Json behaviour;
    bool installed;
};

class FeishuList : public testing::ConfigFixture, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FeishuList, InstalledWhenTheListNamesThePackageExactly) {
    fake.on("plugins list", GetParam().behaviour);
    Outcome outcome = call(check_feishu_plugin);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), GetParam().installed);
    EXPECT_EQ(fake.velmarin_commands(), std::vector<std::string>{"plugins list"});
}

// The answer rests on standard output alone, and the exit code plays no part: a failed listing
// that names the package still counts as installed. The name may sit inside a longer line, with a
// version after it, but its case must match.
INSTANTIATE_TEST_SUITE_P(
    Lists, FeishuList,
    ::testing::Values(ListCase{"none", {{"stdout", "No plugins installed.\n"}}, false},
                      ListCase{"inside_a_longer_line",
                               {{"stdout", "plugins:\n  @velmarin/feishu@1.2.0 (enabled)\n"}},
                               true},
                      ListCase{"other_case", {{"stdout", "@Velmarin/Feishu\n"}}, false},
                      ListCase{"failed_but_listed", {{"exit", 1}, {"stdout", "@velmarin/feishu"}}, true},
                      ListCase{"failed_silently", {{"exit", 1}}, false},
                      ListCase{"only_in_error_output", {{"stderr", "@velmarin/feishu\n"}}, false}),
    testing::ParamLabel());

struct InstallCase {
    std::string label;
    Json behaviour;
    bool ok;
    // The reply's value when ok is true, otherwise its error message.
    std::string text;
};

class FeishuInstall : public testing::ConfigFixture, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(FeishuInstall, RepliesTheOutputOrTheFailure) {
    fake.on("plugins install", GetParam().behaviour);
    Outcome outcome = call(install_feishu_plugin);
    ASSERT_EQ(outcome.ok(), GetParam().ok);
    EXPECT_EQ(outcome.ok() ? outcome.value().get<std::string>() : outcome.error(), GetParam().text);
    EXPECT_EQ(fake.velmarin_commands(), std::vector<std::string>{"plugins install @velmarin/feishu"});
}

// A failure quotes the error output if there is some, else the standard output, else nothing after
// the prefix. The text is passed on untrimmed, so the final newline stays in the expected strings.
INSTANTIATE_TEST_SUITE_P(
    Installs, FeishuInstall,
    ::testing::Values(
        InstallCase{"installed", {{"stdout", "Plugin installed.\n"}}, true, "Plugin installed.\n"},
        InstallCase{"installed_silently", Json::object(), true, ""},
        InstallCase{"error_output_first",
                    {{"exit", 1}, {"stdout", "out"}, {"stderr", "npm ERR! 404\n"}},
                    false,
                    "Install failed: npm ERR! 404\n"},
        InstallCase{"output_when_no_error_output",
                    {{"exit", 1}, {"stdout", "only out\n"}},
                    false,
                    "Install failed: only out\n"},
        InstallCase{"nothing", {{"exit", 1}}, false, "Install failed: "}),
    testing::ParamLabel());

TEST_F(Feishu, WithoutVelmarinEveryCommandSaysSo) {
    fake.remove("velmarin");
    // For the check, an absent program is an error and not the answer false, which is kept for a
    // listing that ran without naming the package.
    for (auto body : {check_feishu_plugin, install_feishu_plugin}) {
        Outcome outcome = call(body);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), "velmarin is not installed or not in PATH");
    }
    EXPECT_EQ(configure_app("a", "b").error(), "velmarin is not installed or not in PATH");
}

}  // namespace
}  // namespace velmarinx
