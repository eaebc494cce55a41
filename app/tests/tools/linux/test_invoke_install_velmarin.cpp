/*
 * Runs install_velmarin in a child process inside a temporary home and checks its events, its
 * answer and the installed files. The fixture's invoke() lays out the folders, writes a profile
 * that sends the program to the loopback servers, and starts the program with an environment
 * confined to the sandbox. One test follows an installation to its end; the other shows that a
 * malformed mirror address is refused before any work begins.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/json.hpp"
#include "testing/busy_machine.hpp"
#include "testing/linux/install_fixtures.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// install_velmarin through the program's own dispatch, as the page calls it: real npm against the
// loopback registry, Git missing (so the fixture portable Git goes in first), GitHub answering.
class InvokeInstallVelmarin : public ::testing::Test {
  protected:
    testing::ProgramRun invoke(const std::string& args) {
        // git is left out on purpose, and PATH below is this folder alone. With git in the list,
        // the program would have no reason to install the portable one that the first test looks
        // for.
        testing::system_tools_folder(root_ / "sysbin", {"node", "npm", "sh", "tar", "xz"});
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "home");
        testing::write_file(root_ / "etc/environment", "");
        // Both Git download endpoints lead to the same loopback storage, and the empty prefix list
        // leaves no GitHub proxy to try. The archive name and hash under portableGit have to match
        // the archive that storage serves.
        Json profile = {
            {"timeScale", 0.2},
            {"limitFloorMs", testing::kBusyMachineFloor.count()},
            {"machineEnvironmentFile", (root_ / "etc/environment").string()},
            {"endpoints",
             {{"githubProbe", servers_.answering(200)},
              {"githubProxyPrefixes", Json::array()},
              {"gitStorage", servers_.git_storage()},
              {"gitReleaseMirror", servers_.git_storage()}}},
            {"portableGit",
             {{"archiveName", testing::InstallServers::kGitArchiveName},
              {"sha256", testing::shared_git_archive().sha256}}},
        };
        testing::write_file(root_ / "profile.json", profile.dump());
        std::map<std::string, std::string> env = testing::sandboxed_npm_variables(root_.path());
        // insert() keeps a key that is already in the map, so a variable set by
        // sandboxed_npm_variables wins over the same name in this list.
        env.insert({{"VELMARINX_TEST_PROFILE", (root_ / "profile.json").string()},
                    {"HOME", (root_ / "home").string()},
                    {"XDG_DATA_HOME", (root_ / "home/.local/share").string()},
                    {"XDG_CONFIG_HOME", (root_ / "home/.config").string()},
                    {"TMPDIR", (root_ / "tmp").string()},
                    {"PATH", (root_ / "sysbin").string()},
                    {"NVM_BIN", ""},
                    {"NVM_DIR", ""},
                    {"FNM_DIR", ""}});
        return testing::run_program(std::string(VELMARINX_BIN_DIR) + "/velmarinx-invoke",
                                    {"install_velmarin", args}, env);
    }

    // Google Test builds a new fixture for each test, so nothing installed by one test is there
    // for the next.
    testing::TempDir root_;
    testing::InstallServers servers_;
};

TEST_F(InvokeInstallVelmarin, InstallsPortableGitThenTheFixturePackageAndAnswersItsVersion) {
    // The final slash is added on purpose. The log line checked below names the registry without
    // it, which shows that the program trims the address before using it.
    auto run = invoke(Json{{"mirror", servers_.registry("good") + "/"}}.dump());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto lines = testing::output_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), R"(ok {"version":"1.4.2"})") << run.out;
    EXPECT_EQ(
        lines.front(),
        R"(event velmarin-install-progress {"message":"Starting Velmarin installation...","percent":0})");
    // Searched for anywhere in the output, since the test does not fix which lines come between
    // the first event and the answer.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        R"(event velmarin-install-log "Git not found. Installing portable Git...")"),
              lines.end())
        << run.out;
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  R"(event velmarin-install-log "Using npm registry: )" + servers_.registry("good") + "\""),
        lines.end())
        << run.out;
    // Both programs must land inside the sandbox: the package's command under npm's redirected
    // prefix, the portable Git under XDG_DATA_HOME.
    EXPECT_TRUE(fs::exists(root_ / "npm-prefix/bin/velmarin"));
    EXPECT_TRUE(fs::exists(root_ / "home/.local/share/Programs/MinGit/cmd/git"));
}

TEST_F(InvokeInstallVelmarin, ABadMirrorIsRefusedWithoutAnyEvent) {
    auto run = invoke(R"({"mirror":"http://registry.example/ && calc"})");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(testing::output_lines(run.out),
              std::vector<std::string>{
                  "error \"Invalid npm registry mirror: expected an http:// or https:// address "
                  "without spaces or control characters.\""});
}

}  // namespace
}  // namespace velmarinx
