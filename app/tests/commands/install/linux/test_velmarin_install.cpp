/*
 * Drives the whole velmarin install with real node and npm against a loopback registry, keeping
 * prefix, cache, configuration and home in a temporary folder. A test sets the fixture's fields
 * first: the search path, the GitHub probe and its proxies, or the control data that scripts each
 * install attempt and the doctor run. Then install() writes the control file, builds a fresh
 * context from those fields, runs the command and stores its events as lines. The fixture package
 * leaves one record per run, with the environment and the Git configuration it saw, and seen()
 * reads them back. The prefix that the program remembers outlives a test, so it is reset on both
 * sides of each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_args.hpp"
#include "commands/install/velmarin_install.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "platform/os_layer.hpp"
#include "testing/busy_machine.hpp"
#include "testing/install_event_lines.hpp"
#include "testing/linux/command_line_watch.hpp"
#include "testing/linux/install_fixtures.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An event as the tests compare it: "progress 20 Installing velmarin..." or "log Some line".
std::vector<std::string> describe_velmarin_events(const std::vector<std::pair<std::string, Json>>& events) {
    return testing::describe_install_events(events, "velmarin-install");
}

// Progress steps are few and fixed, so they can be compared as a complete list, while log lines
// may include npm's own output and are only checked in order.
std::vector<std::string> progress_only(const std::vector<std::string>& lines) {
    std::vector<std::string> progress;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(progress),
                 [](const std::string& line) { return line.starts_with("progress "); });
    return progress;
}

// Where `expected` fails to appear in `lines` in its order (other lines may come between), or ""
// when all of it does.
std::string missing_in_order(const std::vector<std::string>& lines,
                             const std::vector<std::string>& expected) {
    auto at = lines.begin();
    for (const std::string& line : expected) {
        // The search resumes where the last match ended. For lines a, b, c the expectation a, c
        // returns "", but c, a returns "a", since nothing is left after c. Stepping past each
        // match means that a line expected twice must also occur twice.
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) return line;
        ++at;
    }
    return "";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

std::vector<Json> json_lines(const fs::path& file) {
    std::vector<Json> lines;
    // A file that was never written reads as no lines, so a test sees an empty list when the
    // package did not run. A line that is not valid JSON throws and fails the test.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(Json::parse(line));
    return lines;
}

// Real npm against the loopback registry, with its prefix, cache and configuration in a
// temporary folder; a PATH that holds node, npm and a shell, and git only where a test adds it.
class VelmarinInstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { servers_ = std::make_unique<testing::InstallServers>(); }
    static void TearDownTestSuite() { servers_.reset(); }

    void SetUp() override {
        // The remembered prefix is shared by the whole process. Without this a test would work
        // with the folder of the sandbox before it, which has been deleted by then.
        reset_npm_prefix_cache();
        testing::system_tools_folder(root_ / "sysbin", {"node", "npm", "sh", "tar", "xz"});
        // Git lives in a folder of its own so that a test can drop it from the search path without
        // losing npm. It is a script that only prints a version.
        testing::write_tool(root_ / "gitbin", "git", "echo 'git version 2.39.0'\n");
        testing::write_file(root_ / "etc/environment", "");
        variables_ = testing::sandboxed_npm_variables(root_.path());
        variables_["VELMARIN_FIXTURE_CONTROL"] = (root_ / "control.json").string();
        // The control file tells the fixture package where to append its record; seen() reads that
        // same file, so the two names have to agree.
        control_["record"] = (root_ / "seen.jsonl").string();
        path_ = (root_ / "gitbin").string() + ":" + (root_ / "sysbin").string();
    }
    void TearDown() override { reset_npm_prefix_cache(); }

    // The GitHub stand-in and its proxies as a test wants them.
    void github(const std::string& probe, std::vector<std::string> proxies = {}) {
        probe_ = probe;
        proxies_ = std::move(proxies);
    }

    Outcome install(const std::string& mirror) {
        // Written at the start of the install and not in SetUp, so that what a test has put into
        // the control data by then is included.
        testing::write_file(root_ / "control.json", control_.dump());
        auto environment = testing::sandbox_environment(root_.path(), path_);
        auto snapshot = environment->snapshot();
        snapshot.insert(variables_.begin(), variables_.end());
        context_ = std::make_unique<CommandContext>();
        // Unlike the scripted sandbox, this is the real layer for the platform, fed with a fixed
        // set of variables: children are truly started, but they see the sandbox and not the
        // machine's own environment.
        context_->os =
            make_os_layer(std::make_shared<SnapshotEnvironment>(snapshot), root_ / "etc/environment");
        context_->os.browser = std::make_shared<RecordingBrowser>(root_ / "opened-urls.txt");
        context_->clock = clock_;
        // npm and Node.js must finish their work within the limits, however busy the machine.
        context_->limits = TimeLimits{0.1, testing::kBusyMachineFloor};
        context_->endpoints.github_probe = probe_;
        context_->endpoints.github_proxy_prefixes = proxies_;
        // This path holds no archive, so an install that needs portable Git always goes on to the
        // mirror set on the next line.
        context_->endpoints.git_storage = servers_->registry("nowhere");
        context_->endpoints.git_release_mirror = servers_->git_storage();
        context_->app.resources_dir = root_ / "app";
        // Name, digest and mirror path are replaced together, because the downloaded file is found
        // by the first and last and checked against the second.
        context_->portable_git_release = context_->os.profile->portable_git();
        context_->portable_git_release->archive_name = testing::InstallServers::kGitArchiveName;
        context_->portable_git_release->archive_sha256 = testing::shared_git_archive().sha256;
        context_->portable_git_release->release_mirror_path = "/" + testing::InstallServers::kGitArchiveName;
        // The program has learnt npm's prefix before an install (the environment checks ask it).
        (void)npm_global_prefix(*context_);
        CommandArgs args;
        // The registry address is the one argument these tests pass; everything else comes from
        // the context.
        args.set("mirror", mirror);
        Outcome outcome = install_velmarin(CommandCall{*context_, args, window_});
        lines_ = describe_velmarin_events(window_.events());
        return outcome;
    }

    fs::path prefix() const { return root_ / "npm-prefix"; }
    fs::path git_config_file() const {
        return testing::sandbox_private_temp(root_.path()) / "brennoch_npm_install.gitconfig";
    }
    std::vector<Json> seen() const { return json_lines(root_ / "seen.jsonl"); }

    static inline std::unique_ptr<testing::InstallServers> servers_;
    testing::TempDir root_;
    std::map<std::string, std::string> variables_;
    Json control_ = Json::object();
    std::string path_;
    // Evaluated anew for each test object, after the suite's servers are up; the check covers an
    // object made without them. A 200 means that GitHub counts as reachable unless a test says
    // otherwise through github().
    std::string probe_ = servers_ ? servers_->answering(200) : "";
    std::vector<std::string> proxies_;
    std::shared_ptr<testing::RecordingClock> clock_ = std::make_shared<testing::RecordingClock>();
    std::unique_ptr<CommandContext> context_;
    testing::RecordingSink window_;
    std::vector<std::string> lines_;
};

// Adjoining literals make this one line. It is expected after each npm command that carries
// --omit=optional, and must be absent when the optional packages are kept.
const std::string kNote =
    "log Note: --omit=optional skips GitHub-hosted optional dependencies (e.g. libsignal-node) that are "
    "unreachable from China.";

// These are the steps after npm has succeeded, with the doctor's default answer. A test that
// scripts the doctor differently has to list its own lines.
std::vector<std::string> closing_lines() {
    return {"progress 85 Running velmarin doctor...",
            "log Running velmarin doctor --non-interactive for config migration and health check...",
            "log doctor: Velmarin doctor: everything looks fine.",
            "log velmarin doctor completed successfully.",
            "progress 95 Verifying installation...",
            "progress 100 Velmarin installed successfully!"};
}

TEST_F(VelmarinInstallTest, GitPresentAndGithubReachableInstallsFromTheRegistry) {
    const std::string registry = servers_->registry("good");
    // An earlier install's file, with the proxy it found then: written over before npm reads it.
    const std::string earlier =
        "[url \"https://github.com/\"]\n\tinsteadOf = ssh://git@github.com/\n\tinsteadOf = "
        "git@github.com:\n[url \"https://proxy.example/https://github.com/\"]\n\tinsteadOf = "
        "https://github.com/\n";
    // The old content carries a proxy rewrite that must not survive. If the installer appended to
    // the file or kept it, npm's Git would still be sent to that proxy.
    testing::write_file(git_config_file(), earlier);
    for (const fs::path& folder :
         {git_config_file().parent_path(), git_config_file().parent_path().parent_path()})
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // The address is passed with two extra slashes, while the log line below is expected without
    // them, which pins that trailing slashes are trimmed.
    Outcome outcome = install(registry + "//");
    ASSERT_TRUE(outcome.ok()) << outcome.error() << "\n" << joined(lines_);
    EXPECT_EQ(outcome.value(), Json({{"version", "1.4.2"}}));

    std::vector<std::string> expected = {"progress 0 Starting Velmarin installation...",
                                         "log Git detected.",
                                         "progress 10 Preparing installation...",
                                         "log Using npm registry: " + registry,
                                         "progress 20 Installing velmarin...",
                                         "log Running: npm install -g velmarin@latest --foreground-scripts"};
    for (const auto& line : closing_lines())
        expected.push_back(line);
    EXPECT_EQ(missing_in_order(lines_, expected), "") << joined(lines_);
    // The complete list is compared here, so an added, repeated or missing progress step fails
    // even though the ordered search above would accept extra ones.
    EXPECT_EQ(progress_only(lines_),
              (std::vector<std::string>{
                  "progress 0 Starting Velmarin installation...", "progress 10 Preparing installation...",
                  "progress 20 Installing velmarin...", "progress 85 Running velmarin doctor...",
                  "progress 95 Verifying installation...", "progress 100 Velmarin installed successfully!"}));
    // The npm line names npm's version, and nothing about GitHub or retries was needed.
    ASSERT_GE(lines_.size(), 3u);
    // The third line comes right after the Git check. The npm version depends on the machine, so
    // only the two ends of the line are compared.
    EXPECT_TRUE(lines_[2].starts_with("log npm ") && lines_[2].ends_with(" detected.")) << lines_[2];
    for (const auto& line : lines_) {
        EXPECT_EQ(line.find("GitHub unreachable"), std::string::npos);
        EXPECT_EQ(line.find("Retry"), std::string::npos);
        EXPECT_NE(line, kNote);
    }

    // npm's Git was handed the two SSH rewrites, through the variables and the file alike.
    auto runs = seen();
    // One record means that the package was installed in a single attempt.
    ASSERT_EQ(runs.size(), 1u);
    // Git reads as many numbered KEY and VALUE pairs as the count says, starting from 0. A count
    // of 2 covers pairs 0 and 1, and the count and the pairs have to be changed together or Git
    // ignores some or reports an error.
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_COUNT"], "2");
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_KEY_0"], "url.https://github.com/.insteadOf");
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_VALUE_0"], "ssh://git@github.com/");
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_KEY_1"], "url.https://github.com/.insteadOf");
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_VALUE_1"], "git@github.com:");
    EXPECT_FALSE(runs[0]["env"].contains("GIT_CONFIG_KEY_2"));
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_GLOBAL"], git_config_file().string());
    EXPECT_EQ(runs[0]["env"]["SHARP_IGNORE_GLOBAL_LIBVIPS"], "1");
    EXPECT_EQ(runs[0]["env"]["NODE_LLAMA_CPP_SKIP_DOWNLOAD"], "true");
    // This is the file as it was while npm ran. The comparison is exact, so it also shows that the
    // proxy section written above is gone.
    EXPECT_EQ(runs[0]["configFile"],
              "[url \"https://github.com/\"]\n\tinsteadOf = ssh://git@github.com/\n\tinsteadOf = "
              "git@github.com:\n");
    // The file stays as npm's Git read it; the next install writes it again.
    EXPECT_EQ(testing::read_file(git_config_file()), runs[0]["configFile"].get<std::string>());

    // npm's command folder is on the user's stored Path, and velmarin is really there.
    EXPECT_NE(testing::read_file(root_ / "home/.config/environment.d/60-velmarinx.conf")
                  .find((prefix() / "bin").string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(prefix() / "bin" / "velmarin"));
    // Pauses belong to retries, and the first attempt succeeded.
    EXPECT_TRUE(clock_->pauses().empty());
}

TEST_F(VelmarinInstallTest, TheRegistrysPasswordIsOnNoCommandLineWhileNpmRuns) {
    const std::string password = "Reg1stry-Passw0rd";
    const std::string registry = servers_->registry("good");
    const std::string mirror =
        "http://velmarin-user:" + password + "@" + registry.substr(std::string("http://").size());
    // The watch must run before npm starts. It looks for two texts: the password, which should not
    // turn up, and the package name, which should. Without the second, a watch that saw nothing at
    // all would pass as a success.
    testing::CommandLineWatch watch({password, "velmarin@latest"});
    Outcome outcome = install(mirror);
    // Stopped before its findings are read, so the list no longer changes while the loop goes
    // through it.
    watch.stop();
    ASSERT_TRUE(outcome.ok()) << outcome.error() << "\n" << joined(lines_);

    std::vector<std::string> with_password;
    bool npm_install_seen = false;
    for (const auto& line : watch.seen()) {
        if (line.find(password) != std::string::npos) with_password.push_back(line);
        if (line.find("install -g velmarin@latest") != std::string::npos) npm_install_seen = true;
    }
    // The watch did see npm's install run, and never with the password.
    EXPECT_TRUE(npm_install_seen) << joined(watch.seen());
    EXPECT_EQ(with_password, std::vector<std::string>{}) << joined(with_password);
}

TEST_F(VelmarinInstallTest, GitMissingInstallsPortableGitFirst) {
    // Only the folder with node and npm stays on the path, so the Git check fails and the portable
    // install has to come first.
    path_ = (root_ / "sysbin").string();
    Outcome outcome = install(servers_->registry("good"));
    ASSERT_TRUE(outcome.ok()) << outcome.error() << "\n" << joined(lines_);

    const fs::path git_folder = root_ / "home/.local/share/Programs/MinGit";
    EXPECT_EQ(missing_in_order(
                  lines_,
                  {"progress 0 Starting Velmarin installation...",
                   "log Git not found. Installing portable Git...", "progress 2 Downloading portable Git...",
                   "log Primary download failed, trying npmmirror fallback...",
                   "log Extracting MinGit to " + git_folder.string() + " ...",
                   "log Portable Git installed successfully.", "progress 10 Preparing installation..."}),
              "")
        << joined(lines_);
    EXPECT_TRUE(fs::exists(git_folder / "cmd" / "git"));
    // The new Git has to lead the environment's path, since npm is started afterwards and needs to
    // find it there.
    EXPECT_TRUE(context_->os.environment->path().starts_with((git_folder / "cmd").string() + ":"));
    EXPECT_EQ(outcome.value(), Json({{"version", "1.4.2"}}));
}

TEST_F(VelmarinInstallTest, GithubUnreachableTakesTheFirstProxyThatAnswers) {
    // A proxy that answers 403 is still taken: what counts for a proxy is that it replies. The
    // GitHub probe just below is judged differently, as its 404 is treated as unreachable.
    const std::string third = servers_->answering(403, "/https://github.com/");
    // The proxies are tried in order: the first refuses the connection, the second never answers,
    // the third replies and is chosen. The fourth would give 200 but must not be preferred to an
    // earlier one.
    github(servers_->answering(404),
           {servers_->closed("/https://github.com/"), servers_->hanging("/https://github.com/"), third,
            servers_->answering(200, "/https://github.com/")});
    Outcome outcome = install(servers_->registry("good"));
    ASSERT_TRUE(outcome.ok()) << outcome.error() << "\n" << joined(lines_);

    EXPECT_EQ(missing_in_order(
                  lines_, {"log GitHub unreachable, configuring mirror proxy...",
                           "log Using GitHub mirror: " + third, "progress 20 Installing velmarin...",
                           "log Running: npm install -g velmarin@latest --omit=optional --foreground-scripts",
                           kNote}),
              "")
        << joined(lines_);
    auto runs = seen();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_COUNT"], "3");
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_KEY_2"], "url." + third + ".insteadOf");
    EXPECT_EQ(runs[0]["env"]["GIT_CONFIG_VALUE_2"], "https://github.com/");
    // The file must say the same as the variables, with the proxy in a section of its own after
    // the SSH rewrites.
    EXPECT_EQ(runs[0]["configFile"],
              "[url \"https://github.com/\"]\n\tinsteadOf = ssh://git@github.com/\n"
              "\tinsteadOf = git@github.com:\n[url \"" +
                  third + "\"]\n\tinsteadOf = https://github.com/\n");
}

TEST_F(VelmarinInstallTest, NoProxyAnsweringStillInstallsWithoutOptionalDependencies) {
    // Neither the probe nor any proxy gives an answer, so only the time limits, shortened by the
    // fixture, bring these checks to an end.
    github(servers_->hanging(), {servers_->closed("/a/"), servers_->hanging("/b/")});
    Outcome outcome = install(servers_->registry("good"));
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(
        missing_in_order(
            lines_,
            {"log GitHub unreachable, configuring mirror proxy...", "progress 20 Installing velmarin...",
             "log Running: npm install -g velmarin@latest --omit=optional --foreground-scripts", kNote}),
        "")
        << joined(lines_);
    for (const auto& line : lines_)
        EXPECT_FALSE(line.starts_with("log Using GitHub mirror")) << line;
    // With no proxy found, the two SSH rewrites remain. Using at() throws when there is no record,
    // where plain indexing into an empty vector would be undefined.
    EXPECT_EQ(seen().at(0)["env"]["GIT_CONFIG_COUNT"], "2");
}

TEST_F(VelmarinInstallTest, TwoFailedAttemptsGiveHintsCleanUpAndPausesThenTheThirdInstalls) {
    // One entry per attempt: the first fails with a GitHub network error, the second with
    // ENOTEMPTY, and the empty object leaves the third attempt to install normally.
    control_["installs"] = Json::array(
        {{{"stderr",
           "npm error network request to https://codeload.github.com/x/y/tar.gz failed, reason: ETIMEDOUT\n"},
          {"exit", 1}},
         {{"stderr", "npm error code ENOTEMPTY\nnpm error syscall rename\n"}, {"exit", 1}},
         Json::object()});
    // The doctor ends with code 2 and writes to both streams. That must appear as warnings in the
    // log while the install still counts as a success.
    control_["doctor"] = {{"stdout", "line one\nline two\n"}, {"stderr", "a warning\n"}, {"exit", 2}};
    testing::write_file(prefix() / "lib/node_modules/.velmarin-Zq3x/package.json", "{}");
    // The bare name has no staging suffix, so this folder has to survive the clean-up that removes
    // its neighbour.
    testing::write_file(prefix() / "lib/node_modules/.velmarin/kept", "");

    Outcome outcome = install(servers_->registry("good"));
    ASSERT_TRUE(outcome.ok()) << outcome.error() << "\n" << joined(lines_);

    // Gives the whole log line of a failed attempt, so the long npm output need not be spelled out
    // in the list below. "none" stands for an attempt without a failure line, which is what the
    // third must give.
    auto failed = [&](int attempt) {
        auto it = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
            return line.starts_with("log Install attempt " + std::to_string(attempt) + " failed: ");
        });
        return it == lines_.end() ? std::string("none") : *it;
    };
    const std::string exit_error = "Process exited with status: exit code: 1. Output: ";
    EXPECT_TRUE(
        failed(1).starts_with("log Install attempt 1 failed: " + exit_error + "npm error network request"))
        << failed(1);
    EXPECT_TRUE(
        failed(2).starts_with("log Install attempt 2 failed: " + exit_error + "npm error code ENOTEMPTY"))
        << failed(2);
    EXPECT_EQ(failed(3), "none");
    EXPECT_EQ(
        missing_in_order(
            lines_,
            {"log Running: npm install -g velmarin@latest --foreground-scripts", failed(1),
             "log Hint: GitHub tarball download timed out (codeload.github.com unreachable). Retrying with "
             "--omit=optional to skip optional GitHub-hosted dependencies.",
             "log Cleaning up before retry...", "log Retry attempt 2/3...",
             "progress 20 Retrying installation (2/3)...",
             // Once a GitHub network error was seen, optional dependencies stay out.
             "log Running: npm install -g velmarin@latest --omit=optional --foreground-scripts", kNote,
             failed(2),
             "log Hint: ENOTEMPTY: stale staging directory from a previous install. The installer will clean "
             "up and "
             "retry.",
             "log Cleaning up before retry...",
             "log ENOTEMPTY detected — cleaning stale staging directories...", "log Retry attempt 3/3...",
             "progress 20 Retrying installation (3/3)...",
             "log Running: npm install -g velmarin@latest --omit=optional --foreground-scripts", kNote,
             "progress 85 Running velmarin doctor...", "log doctor: line one\nline two",
             "log doctor stderr: a warning", "log velmarin doctor exited with warnings (non-fatal).",
             "progress 100 Velmarin installed successfully!"}),
        "")
        << joined(lines_);
    // The ENOTEMPTY of the second attempt triggers this removal; the clean-up after the first had
    // no such code in its error.
    EXPECT_FALSE(fs::exists(prefix() / "lib/node_modules/.velmarin-Zq3x"));
    EXPECT_TRUE(fs::exists(prefix() / "lib/node_modules/.velmarin/kept"));
    // The pauses before attempts 2 and 3, scaled by the test's time scale.
    auto pauses = clock_->pauses();
    // Three attempts have two pauses between them, 300 ms each at the scale of 0.1, so 3 seconds
    // at full scale. Only pauses of that length are counted, which leaves room for others made
    // along the way.
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 300ms), 2);
    EXPECT_EQ(seen().size(), 3u);
    EXPECT_EQ(outcome.value(), Json({{"version", "1.4.2"}}));
}

TEST_F(VelmarinInstallTest, EveryAttemptFailingButVelmarinRunningGoesOn) {
    // An older velmarin on the PATH, and a registry that fails every request for the package.
    testing::write_tool(root_ / "oldbin", "velmarin", "[ \"$1\" = --version ] && echo 1.3.0; exit 0\n");
    // The folder goes to the end of the path, behind the tools npm needs. The script prints 1.3.0
    // for --version and exits with 0 for any other argument, so the doctor run succeeds with it
    // too.
    path_ += ":" + (root_ / "oldbin").string();

    Outcome outcome = install(servers_->registry("fail-99"));
    ASSERT_TRUE(outcome.ok()) << outcome.error() << "\n" << joined(lines_);
    auto third = std::find_if(lines_.begin(), lines_.end(), [](const std::string& line) {
        return line.starts_with(
            "log Install attempt 3 failed: Process exited with status: exit code: 1. Output: ");
    });
    ASSERT_NE(third, lines_.end()) << joined(lines_);
    // The search starts at the third failure, so a usability check made after an earlier attempt
    // would not satisfy it.
    EXPECT_EQ(missing_in_order(std::vector<std::string>(third, lines_.end()),
                               {"log Checking if velmarin is usable despite npm errors...",
                                "log velmarin 1.3.0 is usable despite npm warnings.",
                                "progress 85 Running velmarin doctor..."}),
              "")
        << joined(lines_);
    // Three attempts, two clean-ups: none after the last failure.
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "log Cleaning up before retry..."), 2);
    EXPECT_EQ(std::count(third, lines_.end(), "log Cleaning up before retry..."), 0);
    // npm lists no velmarin of its own.
    EXPECT_EQ(outcome.value(), Json({{"version", "unknown"}}));
}

TEST_F(VelmarinInstallTest, EveryAttemptFailingEndsWithTheLastError) {
    Outcome outcome = install(servers_->registry("missing"));
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with(
        "Failed to install velmarin after 3 attempts: Process exited with status: exit code: 1. Output: "))
        << outcome.error();
    // The end of the error holds npm's own output, so the cause, a package the registry does not
    // know, stays visible to the user.
    EXPECT_NE(outcome.error().find("404"), std::string::npos) << outcome.error();
    // No velmarin is on the path in this test, so the usability check finds nothing and the
    // command ends with the error and without another line.
    EXPECT_EQ(lines_.back(), "log Checking if velmarin is usable despite npm errors...") << joined(lines_);
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), "log Cleaning up before retry..."), 2);
    for (const auto& line : lines_)
        EXPECT_FALSE(line.starts_with("progress 100")) << line;
    // A failed install leaves its Git configuration file too.
    EXPECT_TRUE(fs::exists(git_config_file()));
}

TEST_F(VelmarinInstallTest, NpmMissingEndsAfterTheGitCheck) {
    // The path keeps git and loses npm, which lets the first check pass and the second one fail.
    path_ = (root_ / "gitbin").string();
    Outcome outcome = install(servers_->registry("good"));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "npm is not available. Please install Node.js first and ensure it is in your PATH.");
    // The full list is compared: the command stops before the step at 10 percent, and the npm
    // failure is told through the error alone.
    EXPECT_EQ(lines_, (std::vector<std::string>{"progress 0 Starting Velmarin installation...",
                                                "log Git detected."}));
}

struct BadMirror {
    std::string label;
    std::string mirror;
};

// The fixture is a Test already, so the parameter interface is mixed in next to it and does not
// add another Test base.
class VelmarinInstallMirror : public VelmarinInstallTest, public ::testing::WithParamInterface<BadMirror> {};

// Refused before anything runs: no event, no child, no request.
TEST_P(VelmarinInstallMirror, IsRefusedBeforeAnythingRuns) {
    // Requests from earlier tests are still in the shared list, so the count is taken before the
    // call.
    auto requests_before = servers_->requests().size();
    Outcome outcome = install(GetParam().mirror);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(
        outcome.error(),
        "Invalid npm registry mirror: expected an http:// or https:// address without spaces or control "
        "characters.");
    // Even the opening line at progress 0 must be absent, so the address has to be checked before
    // the first event is sent.
    EXPECT_TRUE(lines_.empty()) << joined(lines_);
    EXPECT_EQ(servers_->requests().size(), requests_before);
}

INSTANTIATE_TEST_SUITE_P(
    Mirrors, VelmarinInstallMirror,
    ::testing::Values(BadMirror{"Empty", ""}, BadMirror{"NoScheme", "registry.example"},
                      BadMirror{"OtherScheme", "file:///etc"}, BadMirror{"Option", "--registry=http://x"},
                      BadMirror{"NoHost", "https://"}, BadMirror{"NoHostButPath", "http:///x"},
                      BadMirror{"Space", "http://a b"}, BadMirror{"CommandSeparator", "http://x/ & calc"},
                      BadMirror{"LineFeed", "http://x/\nnext"},
                      BadMirror{"NoBreakSpace", "http://x/\xC2\xA0"},
                      BadMirror{"C1Control", "http://x/\xC2\x85"}, BadMirror{"InvalidUtf8", "http://x/\xFF"}),
    testing::ParamLabel());

}  // namespace
}  // namespace velmarinx
