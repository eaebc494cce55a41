#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "reliability/linux/invoke_sandbox.hpp"
#include "testing/busy_machine.hpp"
#include "testing/linux/node_fixtures.hpp"
#include "testing/param_label.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

// What a fault may change in the sandbox: the private temporary folder (its lock files) and the
// fake's record of calls. Everything else must be as it was.
std::map<std::string, std::string> lasting(std::map<std::string, std::string> entries) {
    std::erase_if(entries, [](const auto& entry) {
        return entry.first.starts_with("tmp/") || entry.first.starts_with("home/.cache") ||
               entry.first.starts_with("fake-velmarin/");
    });
    return entries;
}

// Whatever is in the private temporary folder but its lock files.
std::vector<std::string> temporary_leftovers(const fs::path& tmp) {
    std::vector<std::string> left;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(tmp, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        if (it->is_regular_file() && it->path().extension() != ".lock") left.push_back(it->path().string());
    }
    return left;
}

struct DownloadFault {
    std::string label;
    std::string route;
    std::string error_start;
    double time_scale = 0.05;
    bool wrong_digest = false;
    bool plain_http = false;  // no handshake to outlast a connect limit made short by the scale
    bool runs_out = false;    // the request limit at the scale alone, without the busy machine's floor
};

// A Node.js install from a loopback mirror that fails while downloading: the machine's working
// Node.js, its user Path and every other file stay as they were, and no part of the download is
// left behind.
class DownloadFaults : public testing::WithNodeMirror<testing::InvokeSandbox>,
                       public ::testing::WithParamInterface<DownloadFault> {};

TEST_P(DownloadFaults, LoseNothing) {
    const DownloadFault& c = GetParam();
    profile = {{"caFile", mirror_->ca_file()},
               {"timeScale", c.time_scale},
               {"limitFloorMs", c.runs_out ? 0 : testing::kBusyMachineFloor.count()},
               {"nodeArchiveSha256", c.wrong_digest ? std::string(64, '0') : archive_->sha256}};
    const auto before = lasting(snapshot());
    const std::string mirror = c.plain_http ? mirror_->http_base(c.route) : mirror_->base(c.route);
    auto run = invoke("install_node", {{"mirror", mirror}, {"method", "direct"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string answer = testing::answer_line(run);
    EXPECT_TRUE(answer.starts_with("error " + Json(c.error_start).dump().substr(0, c.error_start.size() + 1)))
        << answer;
    EXPECT_TRUE(old_node_intact());
    EXPECT_EQ(lasting(snapshot()), before);
    EXPECT_EQ(temporary_leftovers(testing::sandbox_private_temp(root.path())), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Routes, DownloadFaults,
    ::testing::Values(
        DownloadFault{"breaks_mid_body", "drop-always", "Download failed after 3 attempts: Download error: "},
        DownloadFault{"truncated", "short",
                      "Download failed after 3 attempts: Download produced only 500000 bytes"},
        DownloadFault{"error_page", "html",
                      "Download failed after 3 attempts: Server returned HTML instead of a file"},
        DownloadFault{"missing", "missing",
                      "Download failed after 3 attempts: Download failed with status: 404"},
        // The request limit (300 s) at this scale is 3 s per attempt.
        DownloadFault{"stalls", "slow", "Download failed after 3 attempts: Download error: ", 0.01, false,
                      true, true},
        DownloadFault{"endless", "overlong",
                      "Download failed after 3 attempts: Download error: the body is larger"},
        DownloadFault{"wrong_digest", "good", "Node.js archive checksum mismatch: expected SHA-256 0000",
                      0.05, true}),
    testing::ParamLabel());

struct UnpackFault {
    std::string label;
    std::string tar;  // the unpacking program's script, after unpacking with the real tar
    std::string answer;
};

// The unpacking child crashing, failing or hanging after it has unpacked everything: the install
// fails, the unpacked folder is removed and the working Node.js stays in place.
class UnpackFaults : public DownloadFaults {};

TEST_F(UnpackFaults, KeepTheOldInstall) {
    const std::vector<UnpackFault> faults = {
        {"crash", "kill -SEGV $$", R"(error "Process exited with status: signal: 11")"},
        {"failure", "exit 2", R"(error "Process exited with status: exit code: 2")"},
        // The extraction's limit (600 s) at this scale is 6 s.
        {"hang", "exec /bin/sleep 60", R"(error "Process timed out after 10 minutes")"},
    };
    profile = {{"caFile", mirror_->ca_file()}, {"timeScale", 0.01}, {"nodeArchiveSha256", archive_->sha256}};
    fs::remove(fake.bin_dir() / "tar");
    const auto before = lasting(snapshot());
    for (const UnpackFault& fault : faults) {
        SCOPED_TRACE(fault.label);
        testing::write_tool(fake.bin_dir(), "tar", "/usr/bin/tar \"$@\"\n" + fault.tar + "\n");
        auto run = invoke("install_node", {{"mirror", mirror_->http_base("good")}, {"method", "direct"}});
        EXPECT_EQ(testing::answer_line(run), fault.answer) << run.out << run.err;
        EXPECT_TRUE(old_node_intact());
        auto after = lasting(snapshot());
        after.erase("fake-velmarin/bin/tar");
        EXPECT_EQ(after, before);
        // The checked archive is left for the next install, which writes it anew; nothing else is.
        auto left = temporary_leftovers(testing::sandbox_private_temp(root.path()));
        std::erase_if(left, [](const std::string& file) { return file.ends_with("/node-installer.tar.xz"); });
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

struct ChildFault {
    std::string label;
    std::string command;
    Json args;
    Json behaviours;
    std::string answer;  // the whole answer line
    bool removes_data = false;
    // A crash ends the child at once, so its limits are only headroom for a busy machine; a hang
    // waits out its limit, so hangs run on a small scale.
    double time_scale = 0.5;
};

// Velmarin's command line crashing (ended by a signal) or hanging under the commands: each ends
// with its answer, the configuration file is either as it was or a valid merge that keeps what
// was there, and the working Node.js stays.
class ChildFaults : public testing::InvokeSandbox, public ::testing::WithParamInterface<ChildFault> {};

TEST_P(ChildFaults, EndWithTheirAnswerAndLoseNothing) {
    const ChildFault& c = GetParam();
    for (const auto& [key, behaviour] : c.behaviours.items())
        fake.on(key, behaviour);
    profile = {{"timeScale", c.time_scale}};
    auto run = invoke(c.command, c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(testing::answer_line(run), c.answer) << run.out << run.err;
    EXPECT_EQ(fs::exists(config_file()), !c.removes_data);
    const std::string text = testing::read_file(config_file());
    if (!c.removes_data && text != old_config_text()) {
        Json config = Json::parse(text);
        EXPECT_EQ(config["gateway"]["auth"]["token"], "old-token");
        EXPECT_EQ(config["models"]["providers"]["old"]["apiKey"], "sk-old");
    }
    EXPECT_TRUE(old_node_intact());
}

const Json kCrash = {{"signal", "SIGKILL"}, {"stderr", "half a line"}};
const Json kHang = {{"hang", true}};
const Json kProvider = {
    {"provider", "deepseek"}, {"apiKey", "sk-new"}, {"baseUrl", "https://x"}, {"model", "m"}};
const Json kFeishu = {{"appId", "cli_1"}, {"appSecret", "s"}};

INSTANTIATE_TEST_SUITE_P(
    Children, ChildFaults,
    ::testing::Values(
        ChildFault{"onboarding_crashes", "configure_api", kProvider, {{"onboard", kCrash}}, "ok null"},
        ChildFault{
            "onboarding_hangs", "configure_api", kProvider, {{"onboard", kHang}}, "ok null", false, 0.05},
        ChildFault{"feishu_crashes",
                   "configure_feishu",
                   kFeishu,
                   {{"config set", kCrash}},
                   R"(error "Failed to set Feishu appId")"},
        ChildFault{"update_crashes_then_npm",
                   "update_velmarin",
                   Json::object(),
                   {{"update", kCrash}},
                   R"(ok "2026.3.1")"},
        // The doctor's report is its standard output alone, whatever its exit.
        ChildFault{"doctor_crashes", "velmarin_doctor", Json::object(), {{"doctor", kCrash}}, R"(ok "")"},
        ChildFault{"health_crashes",
                   "velmarin_health",
                   Json::object(),
                   {{"health", kCrash}},
                   R"(error "Health check failed: half a line")"},
        ChildFault{"stop_crashes",
                   "stop_velmarin_gateway",
                   Json::object(),
                   {{"gateway stop", kCrash}},
                   R"(error "Stop failed: half a line")"},
        // The package removal's limit (300 s) at this scale is 9 s; the rest of the uninstall goes on.
        ChildFault{
            "uninstall_npm_hangs",
            "uninstall_components",
            {{"uninstallVelmarin", true}, {"uninstallNode", false}, {"uninstallGit", false}},
            {{"npm uninstall", kHang}},
            R"(ok "Velmarin config directory removed.\n\nWarnings:\nnpm uninstall failed: timed out after 300s")",
            true,
            0.03}),
    testing::ParamLabel());

struct ConfigFault {
    std::string label;
    std::vector<std::string> prefix;  // runs the program under the fault
    std::string old_text;             // empty: the sandbox's file
    mode_t folder_mode = 0700;
    std::string answer;
};

// A save of the provider's settings whose file cannot be written: the old file stays, byte for
// byte, and no temporary file is left beside it.
class ConfigFileFaults : public testing::InvokeSandbox, public ::testing::WithParamInterface<ConfigFault> {};

TEST_P(ConfigFileFaults, KeepTheOldFile) {
    const ConfigFault& c = GetParam();
    if (::geteuid() == 0 && c.folder_mode != 0700) GTEST_SKIP() << "permissions stop no one running as root";
    const std::string old_text = c.old_text.empty() ? old_config_text() : c.old_text;
    testing::write_file(config_file(), old_text);
    fs::permissions(config_file().parent_path(), static_cast<fs::perms>(c.folder_mode));
    auto run = invoke(
        "configure_api",
        {{"provider", "bailian"}, {"apiKey", "sk-new"}, {"baseUrl", "https://x"}, {"model", ""}}, c.prefix);
    fs::permissions(config_file().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(testing::answer_line(run), c.answer) << run.out << run.err;
    EXPECT_EQ(testing::read_file(config_file()), old_text);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(config_file().parent_path()))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"velmarin.json"});
}

// The shell lets the file size limit fail a write (as a full disk would) instead of ending the
// program, and then runs it.
const std::vector<std::string> kFileSizeLimit = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"",
                                                 "sh"};

INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigFileFaults,
    ::testing::Values(ConfigFault{"disk_full", kFileSizeLimit, "", 0700,
                                  R"(error "Failed to write velmarin.json.tmp: File too large")"},
                      ConfigFault{"folder_read_only",
                                  {},
                                  "",
                                  0500,
                                  R"(error "Failed to write velmarin.json.tmp: Permission denied")"},
                      ConfigFault{"syntax_error",
                                  {},
                                  "{\"models\": {,}}",
                                  0700,
                                  R"(error "Invalid velmarin.json: syntax error at line 1, column 13")"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
