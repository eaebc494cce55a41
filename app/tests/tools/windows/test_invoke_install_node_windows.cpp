#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "platform/system_process_runner.hpp"
#include "platform/windows/child.hpp"
#include "support/fixture_server.hpp"
#include "support/sha256.hpp"
#include "support/temp_dir.hpp"
#include "support/utf8_path.hpp"
#include "support/zip_builder.hpp"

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
// as node does) and whose npm runs as node with npm's script.
TEST(InvokeInstallNodeWindows, DownloadsChecksUnpacksAndVerifiesFromTheMirror) {
    testing::TempDir root;
    const std::string top = "node-v22.22.0-win-x64/";
    const std::string archive =
        testing::make_zip({{top, ""},
                           {top + "node.exe", testing::read_file(path_from_utf8(VELMARINX_BIN_DIR) /
                                                                 "velmarinx-fake-tool.exe")},
                           {top + "npm.cmd", "@echo cmd ran\r\n"},
                           {top + "node_modules/npm/bin/npm-cli.js", "// npm\n"},
                           // A download under 1 MB is taken for an error page.
                           {top + "padding.bin", padding(1200 * 1024), false}});
    testing::write_file(root / "node.zip", archive);
    testing::FixtureServer mirror(Json::object(), 60, {"--node-archive", utf8_from_path(root / "node.zip")});

    for (const char* folder : {"local", "roaming", "profile", "temp"})
        fs::create_directories(root / folder);
    testing::write_file(
        root / "profile.json",
        Json{{"timeScale", 1}, {"nodeArchiveSha256", sha256_hex(archive)}, {"caFile", mirror.ca_file()}}
            .dump());

    const std::string base = mirror.https_url("/node/good");
    ChildCommand invoke;
    invoke.program = utf8_from_path(path_from_utf8(VELMARINX_BIN_DIR) / "velmarinx-invoke.exe");
    invoke.args({"install_node", Json{{"mirror", base}, {"method", "direct"}}.dump()});
    invoke.env("VELMARINX_TEST_PROFILE", utf8_from_path(root / "profile.json"));
    invoke.env("LOCALAPPDATA", utf8_from_path(root / "local"));
    invoke.env("APPDATA", utf8_from_path(root / "roaming"));
    invoke.env("USERPROFILE", utf8_from_path(root / "profile"));
    invoke.env("TEMP", utf8_from_path(root / "temp"));
    invoke.env("TMP", utf8_from_path(root / "temp"));
    invoke.env("PATH", "C:\\windows\\system32;C:\\windows");
    RunResult run = run_and_capture(invoke, SnapshotEnvironment(read_process_environment()));
    ASSERT_TRUE(run.success()) << run.err;

    auto out = printed_lines(run.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "ok null") << run.out;
    const std::string url = base + "/v22.22.0/node-v22.22.0-win-x64.zip";
    auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    EXPECT_TRUE(has(R"(event node-install-log "Node.js download URL: )" + url + "\"")) << run.out;
    EXPECT_TRUE(has(R"(event node-install-log "Node.js and npm verified successfully.")")) << run.out;
    const fs::path installed = root / "local" / "Programs" / "nodejs";
    EXPECT_TRUE(fs::is_regular_file(installed / "node.exe"));
    EXPECT_TRUE(fs::is_regular_file(installed / "node_modules" / "npm" / "bin" / "npm-cli.js"));
    EXPECT_FALSE(fs::exists(root / "local" / "Programs" / ".nodejs-staging"));
}

}  // namespace
}  // namespace velmarinx
