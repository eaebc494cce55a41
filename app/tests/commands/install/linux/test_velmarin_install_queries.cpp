#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/command_args.hpp"
#include "commands/install/velmarin_install.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "testing/install_event_lines.hpp"
#include "testing/param_label.hpp"
#include "testing/recording_clock.hpp"
#include "testing/recording_sink.hpp"
#include "testing/sandbox_context.hpp"
#include "testing/scripted_processes.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::ScriptedAnswer;

// An install whose npm install succeeds, against scripted tools: what comes after it is under test.
class VelmarinInstallQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_npm_prefix_cache();
        testing::write_file(root_ / "etc/environment", "");
        context_.clock = std::make_shared<testing::RecordingClock>();
        // Nothing listens there: GitHub counts as unreachable at once, and no proxy is tried.
        context_.endpoints.github_probe = "http://127.0.0.1:9";
        context_.endpoints.github_proxy_prefixes = {};
        processes_->on("git", ScriptedAnswer::prints("git version 2.39.0\n"));
        processes_->on("npm", ScriptedAnswer::prints("10.9.0\n"));
        processes_->on("velmarin", ScriptedAnswer::prints("1.2.3\n"));
        processes_->on("velmarin", {"doctor", "--non-interactive"}, ScriptedAnswer::prints("all well\n"));
        processes_->on("npm", {"config", "get", "prefix"}, ScriptedAnswer::prints("/nowhere\n"));
        processes_->on("npm", {"list", "-g", "velmarin", "--depth=0", "--json"},
                       ScriptedAnswer::prints(R"({"dependencies":{"velmarin":{"version":"1.2.3"}}})"));
    }
    void TearDown() override { reset_npm_prefix_cache(); }

    Outcome install(std::string mirror = "http://127.0.0.1:9/registry/") {
        CommandArgs args;
        args.set("mirror", std::move(mirror));
        return install_velmarin(CommandCall{context_, args, window_});
    }

    std::vector<std::string> lines() const {
        return testing::describe_install_events(window_.events(), "velmarin-install");
    }

    testing::TempDir root_;
    CommandContext context_ = testing::sandbox_context(root_.path());
    std::shared_ptr<testing::ScriptedProcesses> processes_ = testing::script_processes(context_);
    testing::RecordingSink window_;
};

struct HangingQuery {
    std::string label;
    std::vector<std::string> arguments;  // npm's
    std::string line;                    // what the install logs for it
    std::string version;                 // what the install answers
};

class VelmarinInstallHang : public VelmarinInstallQueries,
                            public ::testing::WithParamInterface<HangingQuery> {};

// The install holds the installers' lock: a hung npm query after the package is in must end at its
// limit, with everything it started, and the install finish.
TEST_P(VelmarinInstallHang, EndsTheQueryAtItsLimitAndFinishes) {
    processes_->on("npm", GetParam().arguments, ScriptedAnswer::hangs());
    Outcome outcome = install();
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value()["version"], GetParam().version);
    auto events = lines();
    EXPECT_NE(std::find(events.begin(), events.end(), "log " + GetParam().line), events.end());
    EXPECT_EQ(events.back(), "progress 100 Velmarin installed successfully!");
    for (const auto& call : processes_->calls()) {
        if (call.command.arguments != GetParam().arguments) continue;
        ASSERT_TRUE(call.options.time_limit.has_value());
        EXPECT_EQ(call.options.on_timeout, OnTimeout::KillTree);
    }
}

INSTANTIATE_TEST_SUITE_P(Queries, VelmarinInstallHang,
                         ::testing::Values(HangingQuery{"Prefix",
                                                        {"config", "get", "prefix"},
                                                        "npm config get prefix timed out after 30s.",
                                                        "1.2.3"},
                                           HangingQuery{"List",
                                                        {"list", "-g", "velmarin", "--depth=0", "--json"},
                                                        "npm list -g velmarin timed out after 30s.",
                                                        "unknown"}),
                         testing::ParamLabel());

// The doctor may quote the gateway's token; the install log shows it masked, as the launch does.
TEST_F(VelmarinInstallQueries, TheDoctorsLinesShowTheGatewayTokenMasked) {
    const std::string token = "tok-install-5b7c9d1e";
    testing::write_file(root_ / "home/.velmarin/velmarin.json",
                        R"({"gateway":{"auth":{"token":")" + token + R"("}}})");
    processes_->on(
        "velmarin", {"doctor", "--non-interactive"},
        ScriptedAnswer{ScriptedAnswer::Behaviour::Exit, 0, "token: " + token + "\n", token + " in use\n"});
    ASSERT_TRUE(install().ok());
    auto events = lines();
    EXPECT_NE(std::find(events.begin(), events.end(), "log doctor: token: ********"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "log doctor stderr: ******** in use"), events.end());
    for (const auto& line : events)
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}

struct TokenPrintingInstall {
    std::string label;
    bool velmarin_runs;  // after every attempt failed: the install goes on, or ends in an error
};

class VelmarinInstallPrintingTheToken : public VelmarinInstallQueries,
                                        public ::testing::WithParamInterface<TokenPrintingInstall> {};

// Velmarin's install scripts may print the configuration there is, token and all, and npm quotes
// their output when an attempt fails: the log lines, the failures and the error show it masked.
// The error output is long enough that the quoted end of it starts inside the token.
TEST_P(VelmarinInstallPrintingTheToken, ShowsItMasked) {
    const std::string token = "tok-install-5b7c9d1e";
    testing::write_file(root_ / "home/.velmarin/velmarin.json",
                        R"({"gateway":{"auth":{"token":")" + token + R"("}}})");
    std::string err = "config: token=" + token + "\n";
    err += token + std::string(1990, 'e') + "\n";
    processes_->on(
        "npm", {"install", "-g", "velmarin@latest", "--omit=optional", "--foreground-scripts"},
        ScriptedAnswer{ScriptedAnswer::Behaviour::Exit, 1, "gateway.auth.token " + token + "\n", err});
    if (!GetParam().velmarin_runs)
        processes_->on("velmarin", ScriptedAnswer::cannot_start("program not found"));

    Outcome outcome = install();
    ASSERT_EQ(outcome.ok(), GetParam().velmarin_runs)
        << (outcome.ok() ? outcome.value().dump() : outcome.error());
    auto events = lines();
    EXPECT_NE(std::find(events.begin(), events.end(), "log gateway.auth.token ********"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "log config: token=********"), events.end());
    std::vector<std::string> texts = events;
    if (!outcome.ok()) texts.push_back(outcome.error());
    bool quoted = false;
    for (const auto& text : texts) {
        quoted = quoted || text.starts_with("log Install attempt 3 failed: ");
        // Nor any piece of it long enough to tell: the quoted end begins inside the token.
        EXPECT_EQ(text.find(token.substr(token.size() - 8)), std::string::npos) << text;
    }
    EXPECT_TRUE(quoted);
}

INSTANTIATE_TEST_SUITE_P(Attempts, VelmarinInstallPrintingTheToken,
                         ::testing::Values(TokenPrintingInstall{"VelmarinRunsAfterAll", true},
                                           TokenPrintingInstall{"VelmarinMissing", false}),
                         testing::ParamLabel());

// npm quotes the registry's address, password and all, in its errors; the quoted end of a failed
// attempt's output may begin inside the password, where no whole address is left to find.
TEST_F(VelmarinInstallQueries, RegistryCredentialsAreMaskedBeforeTheFailedAttemptIsQuoted) {
    const std::string password = "pw-registry-7d3e1f9a";
    std::string err = "npm error 403 http://reader:" + password + "@127.0.0.1:9/registry/velmarin\n";
    err += password + std::string(1990, 'e') + "\n";
    processes_->on("npm", {"install", "-g", "velmarin@latest", "--omit=optional", "--foreground-scripts"},
                   ScriptedAnswer{ScriptedAnswer::Behaviour::Exit, 1, "", err});
    processes_->on("velmarin", ScriptedAnswer::cannot_start("program not found"));

    Outcome outcome = install("http://reader:" + password + "@127.0.0.1:9/registry/");
    ASSERT_FALSE(outcome.ok());
    std::vector<std::string> texts = lines();
    texts.push_back(outcome.error());
    bool quoted = false;
    for (const auto& text : texts) {
        quoted = quoted || text.starts_with("log Install attempt 3 failed: ");
        EXPECT_EQ(text.find(password.substr(password.size() - 8)), std::string::npos) << text;
    }
    EXPECT_TRUE(quoted);
}

// npm's global folder goes to the front of the user's Path, which a login reads: only an absolute
// one, never one read against whatever folder a search is made in.
TEST_F(VelmarinInstallQueries, OnlyAnAbsolutePrefixReachesTheUsersPath) {
    for (const std::string& prefix : {std::string("npm-global"), std::string("./bin/..")}) {
        processes_->on("npm", {"config", "get", "prefix"}, ScriptedAnswer::prints(prefix + "\n"));
        ASSERT_TRUE(install().ok());
        EXPECT_NE(context_.os.path_store->read_user_path().state, StoredPath::State::Present) << prefix;
    }
    processes_->on("npm", {"config", "get", "prefix"},
                   ScriptedAnswer::prints((root_ / "npm").string() + "\n"));
    ASSERT_TRUE(install().ok());
    EXPECT_EQ(context_.os.path_store->read_user_path().value, (root_ / "npm" / "bin").string());
}

}  // namespace
}  // namespace velmarinx
