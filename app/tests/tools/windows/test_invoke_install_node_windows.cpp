#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "platform/windows/registry_path_store.hpp"
#include "support/sha256.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"
#include "testing/fixture_server.hpp"
#include "testing/temp_dir.hpp"
#include "testing/zip_builder.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

std::string padding(std::size_t size) {
    std::mt19937 random(11);
    std::string text(size, '\0');
    for (auto& c : text)
        c = static_cast<char>(random());
    return text;
}

std::vector<std::string> printed_lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // The harness writes its lines in text mode, which ends them with "\r\n" on Windows.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(line);
    }
    return result;
}

// install_node through velmarinx-invoke.exe, as the page would call it, against a loopback
// mirror over HTTPS serving a Node.js zip whose node.exe is the fake tool (named so, it answers
// as node does) and whose npm runs as node with npm's script. The user's folders lie below a
// profile folder of Chinese characters, the test profile too.
class InvokeInstallNodeWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string top = "node-v22.22.0-win-x64/";
        archive_ =
            testing::make_zip({{top, ""},
                               {top + "node.exe", testing::read_file(path_from_utf8(VELMARINX_BIN_DIR) /
                                                                     "velmarinx-fake-tool.exe")},
                               {top + "npm.cmd", "@echo cmd ran\r\n"},
                               {top + "node_modules/npm/bin/npm-cli.js", "// npm\n"},
                               // A download under 1 MB is taken for an error page.
                               {top + "padding.bin", padding(1200 * 1024), false}});
        testing::write_file(root_ / "node.zip", archive_);
        mirror_.emplace(Json::object(), 60,
                        std::vector<std::string>{"--node-archive", utf8_from_path(root_ / "node.zip")});
        for (const char* folder : {"local", "roaming", "temp"})
            fs::create_directories(home() / folder);
        testing::write_file(home() / "profile.json", Json{{"timeScale", 1},
                                                          {"nodeArchiveSha256", sha256_hex(archive_)},
                                                          {"caFile", mirror_->ca_file()}}
                                                         .dump());
    }

    fs::path home() const { return root_.path() / u8"\u5f20\u4e09"; }

    // Runs the install with APPDATA set to `roaming` ("" for empty); the harness's output lines.
    std::vector<std::string> install(const std::string& roaming) {
        ChildCommand invoke;
        invoke.program = utf8_from_path(path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx-invoke.exe");
        invoke.args({"install_node", Json{{"mirror", base()}, {"method", "direct"}}.dump()});
        invoke.env("VELMARINX_TEST_PROFILE", utf8_from_path(home() / "profile.json"));
        invoke.env("LOCALAPPDATA", utf8_from_path(home() / "local"));
        invoke.env("APPDATA", roaming);
        invoke.env("USERPROFILE", utf8_from_path(home()));
        invoke.env("TEMP", utf8_from_path(home() / "temp"));
        invoke.env("TMP", utf8_from_path(home() / "temp"));
        invoke.env("PATH", "C:\\windows\\system32;C:\\windows");
        RunResult run = run_and_capture(invoke, SnapshotEnvironment(read_process_environment()));
        EXPECT_TRUE(run.success()) << run.err;
        auto out = printed_lines(run.out);
        EXPECT_FALSE(out.empty());
        if (!out.empty()) {
            EXPECT_EQ(out.back(), "ok null") << run.out;
        }
        return out;
    }

    std::string base() const { return mirror_->https_url("/node/good"); }
    fs::path installed() const { return home() / "local" / "Programs" / "nodejs"; }

    // The entries of the user's Path that lie below this test's folder.
    std::vector<std::string> stored_entries() const {
        StoredPath stored = RegistryPathStore().read_user_path();
        std::vector<std::string> ours;
        for (auto& entry : split(stored.value, ';'))
            if (entry.starts_with(utf8_from_path(root_.path()))) ours.push_back(entry);
        return ours;
    }

    testing::TempDir root_;
    std::string archive_;
    std::optional<testing::FixtureServer> mirror_;
};

TEST_F(InvokeInstallNodeWindows, DownloadsChecksUnpacksAndVerifiesFromTheMirror) {
    const fs::path npm = home() / "roaming" / "npm";
    auto out = install(utf8_from_path(home() / "roaming"));
    const std::string url = base() + "/v22.22.0/node-v22.22.0-win-x64.zip";
    auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    EXPECT_TRUE(has(R"(event node-install-log "Node.js download URL: )" + url + "\""));
    EXPECT_TRUE(has(R"(event node-install-log "Node.js and npm verified successfully.")"));
    EXPECT_TRUE(fs::is_regular_file(installed() / "node.exe"));
    EXPECT_TRUE(fs::is_regular_file(installed() / "node_modules" / "npm" / "bin" / "npm-cli.js"));
    EXPECT_FALSE(fs::exists(home() / "local" / "Programs" / ".nodejs-staging"));
    // npm's folder for global commands is made and, like Node.js's folder (named without a final
    // backslash), kept in the user's Path.
    EXPECT_TRUE(fs::is_directory(npm));
    EXPECT_EQ(stored_entries(), (std::vector<std::string>{utf8_from_path(installed()), utf8_from_path(npm)}));
}

TEST_F(InvokeInstallNodeWindows, WithoutRoamingFolderOnlyNodeJsGoesOnThePath) {
    install("");
    EXPECT_TRUE(fs::is_regular_file(installed() / "node.exe"));
    EXPECT_EQ(stored_entries(), (std::vector<std::string>{utf8_from_path(installed())}));
}

}  // namespace
}  // namespace velmarinx
