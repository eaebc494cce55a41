/*
 * Runs the uninstall, reset and update commands in child processes against fake tools, and checks
 * the answer, the commands that were started and what is left on disk. A test first creates the
 * folders it needs and sets the fake tools' replies with fake.on(), then calls invoke(), which may
 * be repeated within one test. Replies stay in force across calls until the same pattern is set
 * again, so the order of these steps decides which path the program takes.
 */
#include <gtest/gtest.h>

#include "commands/maintenance/linux/maintenance_fixture.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// Update, uninstall and reset through the program's own dispatch, in a sandboxed home.
class InvokeMaintenance : public testing::MaintenanceFixture {
  protected:
    // The profile is written anew on each call. PATH is the fake tools' folder alone, so npm and
    // velmarin resolve to the fakes and their calls show up in commands().
    testing::ProgramRun invoke(const std::string& command, const std::string& args = "") {
        testing::write_file(root.path() / "etc/environment", "");
        testing::write_file(root.path() / "profile.json",
                            Json{{"timeScale", 0.1},
                                 {"limitFloorMs", testing::kBusyMachineFloor.count()},
                                 {"gatewayPort", port},
                                 {"openedUrlsFile", (root.path() / "opened-urls.txt").string()},
                                 {"machineEnvironmentFile", (root.path() / "etc/environment").string()}}
                                .dump());
        std::vector<std::string> words{command};
        // Commands without arguments get no second word at all; an empty string in its place would
        // not be valid JSON.
        if (!args.empty()) words.push_back(args);
        // A user's temporary folder exists: the private folder for the lock files is made in it.
        std::filesystem::create_directories(root.path() / "tmp");
        return testing::run_program(testing::kInvoke, words,
                                    {{"VELMARINX_TEST_PROFILE", (root.path() / "profile.json").string()},
                                     {"HOME", home().string()},
                                     {"XDG_DATA_HOME", (home() / ".local/share").string()},
                                     {"XDG_CONFIG_HOME", (home() / ".config").string()},
                                     {"TMPDIR", (root.path() / "tmp").string()},
                                     {"PATH", fake.bin_dir().string()},
                                     {"NVM_BIN", ""},
                                     {"NVM_DIR", ""},
                                     {"FNM_DIR", ""}});
    }
};

TEST_F(InvokeMaintenance, NothingChosenStartsNothingAndAMissingFlagIsRejected) {
    make_data_folder();
    EXPECT_EQ(invoke("uninstall_components",
                     R"({"uninstallVelmarin":false,"uninstallNode":false,"uninstallGit":false})")
                  .out,
              "ok \"Nothing to uninstall.\"\n");
    // uninstallVelmarin is true here, yet the missing third flag rejects the whole call. The empty
    // command list and the surviving data folder below show that the arguments are checked before
    // the first removal.
    EXPECT_EQ(invoke("uninstall_components", R"({"uninstallVelmarin":true,"uninstallNode":false})").out,
              "error \"invalid args `uninstallGit` for command `uninstall_components`: command "
              "uninstall_components missing required key uninstallGit\"\n");
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(fs::exists(data_folder()));
}

TEST_F(InvokeMaintenance, UninstallsEverythingAndReportsInOrder) {
    make_data_folder();
    make_node();
    make_git();
    make_npm_cache();
    store_user_path();
    // npm fails here, but its text says the package is not installed, which uninstall_components
    // accepts as the wanted result. It still reports the package as uninstalled and goes on to the
    // folders.
    fake.on("npm uninstall", {{"exit", 1}, {"stderr", "npm ERR! velmarin is NOT INSTALLED\n"}});
    auto run = invoke("uninstall_components",
                      R"({"uninstallVelmarin":true,"uninstallNode":true,"uninstallGit":true})");
    // The report has several lines; dump() writes its line breaks as \n escapes, so the answer
    // stays on one line of output.
    EXPECT_EQ(run.out,
              "ok " +
                  Json("Velmarin package uninstalled.\nVelmarin config directory removed.\n"
                       "Node.js directory removed: " +
                       node_folder().string() +
                       "\nnpm cache directory removed.\nMinGit directory removed: " + git_folder().string())
                      .dump() +
                  "\n")
        << run.err;
    // Just the entries and the file that belong to the user may remain after the removal.
    EXPECT_EQ(user_path(), own_path_entries());
    EXPECT_EQ(testing::read_file(own_file()), "mine");
    // The gateway is stopped before its package is removed. The exact list also shows that no
    // other fake tool was called.
    EXPECT_EQ(commands(), (std::vector<std::string>{"velmarin gateway stop", "npm uninstall -g velmarin"}));
}

TEST_F(InvokeMaintenance, ResetAndUpdateAnswerTheirTexts) {
    make_data_folder();
    // The same npm reply that uninstall_components accepts is a failure for reset_installation.
    // The data folder must survive it, so the package has to be removed before the folder is
    // deleted.
    fake.on("npm uninstall", {{"exit", 1}, {"stderr", "npm ERR! velmarin is NOT INSTALLED\n"}});
    EXPECT_EQ(invoke("reset_installation").out,
              "error \"Failed to uninstall velmarin: npm ERR! velmarin is NOT INSTALLED\\n\"\n");
    EXPECT_TRUE(fs::exists(data_folder()));
    fake.on("npm uninstall", {{"exit", 0}});
    EXPECT_EQ(invoke("reset_installation").out, "ok null\n");
    EXPECT_FALSE(fs::exists(data_folder()));

    // velmarin's own update fails and npm install succeeds, so the new version is reached through
    // the fallback.
    fake.on("update", {{"exit", 1}, {"stderr", "no\n"}});
    fake.on("npm install", {{"exit", 0}});
    EXPECT_EQ(invoke("update_velmarin").out, "ok \"2026.3.1\"\n");
    // With both ways failing, the answer joins both error texts. "no\n" keeps its line break and
    // "\nnpm fallback: " adds another, which gives the blank line between them.
    fake.on("npm install", {{"exit", 1}, {"stderr", "E404\n"}});
    EXPECT_EQ(invoke("update_velmarin").out, "error \"Update failed: no\\n\\nnpm fallback: E404\\n\"\n");
}

}  // namespace
}  // namespace velmarinx
