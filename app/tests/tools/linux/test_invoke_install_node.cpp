/*
 * Runs a whole Node.js installation in a child process against a loopback mirror, then checks the
 * printed lines and the files left on disk. The setup order matters: the mirror serves the fixture
 * archive, and the profile needs the archive's hash and the mirror's CA file, so both exist before
 * the profile is written. Each folder variable passed to the child points into one temporary
 * folder. The output is compared in three parts, a fixed head, a fixed tail and a run of download
 * lines of no fixed length between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/linux/node_fixtures.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// install_node through the program's own dispatch, as the page would call it, with a test
// profile that points the install at a loopback mirror and a fixture archive.
TEST(InvokeInstallNode, PrintsEveryEventInOrderThenNull) {
    testing::TempDir root;
    testing::FixtureArchive archive = testing::shared_node_archive();
    testing::NodeMirror mirror(archive.file);

    // PATH holds this folder alone, so a Node.js already on the machine is not found through it.
    // tar and xz are linked in because the archive is a .tar.xz. A link is created even when its
    // target does not exist, so a machine without /usr/bin/xz fails later, during the run.
    fs::path sysbin = root / "sysbin";
    fs::create_directories(sysbin);
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "home");
    for (const char* tool : {"tar", "xz"})
        fs::create_symlink(fs::path("/usr/bin") / tool, sysbin / tool);
    testing::write_file(root / "etc" / "environment", "");
    // The JSON is joined as plain text without escaping, so the paths put into it must hold no
    // quote or backslash.
    testing::write_file(root / "profile.json", R"({"timeScale": 1, "nodeArchiveSha256": ")" + archive.sha256 +
                                                   R"(", "caFile": ")" + mirror.ca_file() +
                                                   R"(", "machineEnvironmentFile": ")" +
                                                   (root / "etc" / "environment").string() + R"("})");

    std::string base = mirror.base("good");
    // This is the address the program has to build from the mirror's base. The version is written
    // out here, so it has to change together with the version the program installs.
    std::string url = base + "/v22.22.0/node-v22.22.0-linux-x64.tar.xz";
    // The nvm and fnm variables are blanked so that a version manager on the machine running the
    // test has no influence on the result.
    auto run = testing::run_program(std::string(VELMARINX_BIN_DIR) + "/velmarinx-invoke",
                                    {"install_node", R"({"mirror":")" + base + R"(","method":"direct"})"},
                                    {{"VELMARINX_TEST_PROFILE", (root / "profile.json").string()},
                                     {"HOME", (root / "home").string()},
                                     {"XDG_DATA_HOME", (root / "home/.local/share").string()},
                                     {"XDG_CONFIG_HOME", (root / "home/.config").string()},
                                     {"TMPDIR", (root / "tmp").string()},
                                     {"PATH", sysbin.string()},
                                     {"NVM_BIN", ""},
                                     {"NVM_DIR", ""},
                                     {"FNM_DIR", ""}});
    ASSERT_EQ(run.exit_code, 0) << run.err;

    auto lines = testing::output_lines(run.out);
    std::vector<std::string> head = {
        R"(event node-install-progress {"message":"Starting Node.js installation...","percent":0})",
        R"(event node-install-progress {"message":"Preparing direct installation...","percent":5})",
        R"(event node-install-log "Node.js download URL: )" + url + "\"",
        R"(event node-install-log "Downloading from )" + url + "\"",
    };
    // The sizes follow from the fixture archive, so an archive of another size changes the first
    // two lines. The answer, "ok null", comes after the last event.
    std::vector<std::string> tail = {
        R"(event node-install-progress {"message":"Downloading... 1.2MB / 1.2MB","percent":70})",
        R"(event node-install-log "Download complete: 1.2MB")",
        R"(event node-install-progress {"message":"Extracting Node.js...","percent":75})",
        R"(event node-install-log "Extracting portable Node.js (no admin required)...")",
        R"(event node-install-progress {"message":"Verifying Node.js...","percent":90})",
        R"(event node-install-log "Verifying Node.js installation...")",
        R"(event node-install-log "Node.js and npm verified successfully.")",
        R"(event node-install-progress {"message":"Node.js installed successfully!","percent":100})",
        "ok null",
    };
    // This has to stop the test on short output: with fewer than 13 lines (4 in the head, 9 in the
    // tail) the iterator arithmetic below would overlap the two parts or leave the vector.
    ASSERT_GE(lines.size(), head.size() + tail.size()) << run.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
    // The number of progress lines may vary, so just their beginning is checked. With 16 lines in
    // all, the loop looks at indexes 4 to 6; with exactly 13 it has nothing to check.
    for (auto it = lines.begin() + static_cast<long>(head.size());
         it != lines.end() - static_cast<long>(tail.size()); ++it)
        EXPECT_TRUE(it->starts_with(R"(event node-install-progress {"message":"Downloading... )")) << *it;

    EXPECT_TRUE(fs::exists(root / "home/.local/share/Programs/nodejs/bin/node"));
    // The Node.js folder must also be recorded for later sessions, in a file below
    // XDG_CONFIG_HOME. The test looks for the folder's path and leaves the rest of the file's
    // format open.
    EXPECT_NE(testing::read_file(root / "home/.config/environment.d/60-velmarinx.conf")
                  .find((root / "home/.local/share/Programs/nodejs/bin").string()),
              std::string::npos);
}

}  // namespace
}  // namespace velmarinx
