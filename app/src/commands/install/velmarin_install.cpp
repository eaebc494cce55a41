#include "commands/install/velmarin_install.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands/install/github_access.hpp"
#include "commands/install/install_events.hpp"
#include "commands/install/install_steps.hpp"
#include "commands/install/long_step.hpp"
#include "commands/install/npm_failure_hints.hpp"
#include "commands/install/npm_retry_cleanup.hpp"
#include "commands/install/portable_git_install.hpp"
#include "commands/install/registry_address.hpp"
#include "commands/install/registry_credentials.hpp"
#include "commands/install/secret_hiding_sink.hpp"
#include "commands/install/seen_gateway_tokens.hpp"
#include "commands/install/unfinished_install.hpp"
#include "commands/toolkit/augmented_path.hpp"
#include "commands/toolkit/bounded_tool_run.hpp"
#include "commands/toolkit/gateway_token.hpp"
#include "commands/toolkit/install_lock.hpp"
#include "commands/toolkit/npm_prefix.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tool_version.hpp"
#include "commands/toolkit/tools.hpp"
#include "commands/toolkit/velmarin_cli.hpp"
#include "platform/file_handle.hpp"
#include "support/json.hpp"
#include "support/secret_masks.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kVelmarinStage = kVelmarinInstallStage;
constexpr std::string_view kPackage = "velmarin@latest";
constexpr int kMaxInstallAttempts = 3;
constexpr std::chrono::milliseconds kRetryPause = 3s;
constexpr std::chrono::milliseconds kInstallDoctorLimit = 30s;
// A query, given as long as a version probe.
constexpr std::chrono::milliseconds kListLimit = 30s;
constexpr std::string_view kGitConfigName = "brennoch_npm_install.gitconfig";

// The Git configuration file of the installs: written whole before every attempt and left in
// place afterwards; each attempt of a later install writes it again before npm reads it.
class GitConfigFile {
  public:
    explicit GitConfigFile(std::optional<fs::path> path) : path_(std::move(path)) {}

    std::optional<std::string> path_text() const {
        if (!path_) return std::nullopt;
        return utf8_from_path(*path_);
    }

    // A failure is no reason to stop: npm's Git still gets the rewrites through its environment.
    void write(const std::string& text) const {
        if (!path_) return;
        auto file = create_fresh_file(*path_);
        if (!file) return;
        (void)std::fwrite(text.data(), 1, text.size(), file.value().get());
    }

  private:
    std::optional<fs::path> path_;
};

class VelmarinInstall : InstallSteps {
  public:
    VelmarinInstall(const CommandContext& context, EventSink& window, SeenGatewayTokens& tokens)
        : InstallSteps(context, window, kVelmarinStage), tokens_(tokens) {}

    Outcome run(const std::string& registry) {
        progress(0, "Starting Velmarin installation...");
        refresh_path_from_stored_paths(context_);
        if (auto git = ensure_git(); !git) return Outcome::failure(git.error());

        ToolVersion npm = query_tool_version(context_, "npm");
        if (!npm.available)
            return Outcome::failure(
                "npm is not available. Please install Node.js first and ensure it is in your PATH.");
        log("npm " + npm.version.value_or("") + " detected.");

        progress(10, "Preparing installation...");
        log("Using npm registry: " + registry_address_for_display(registry));
        const bool reachable = github_reachable(context_);
        std::optional<std::string> proxy;
        if (!reachable) {
            log("GitHub unreachable, configuring mirror proxy...");
            proxy = first_answering_github_proxy(context_);
            if (proxy) log("Using GitHub mirror: " + *proxy);
        }
        const std::vector<GitRewritePair> pairs = github_rewrite_pairs(proxy);

        progress(20, "Installing velmarin...");
        const std::string npm_path = augmented_path(context_);
        GitConfigFile config(git_config_path());
        auto installed = install_package(registry, npm_path, reachable, pairs, config);
        if (!installed) return Outcome::failure(installed.error());

        check_velmarin_runs();
        put_npm_bin_on_user_path();
        run_doctor();

        progress(95, "Verifying installation...");
        std::string version = installed_version();
        progress(100, "Velmarin installed successfully!");
        Json answer = Json::object();
        answer["version"] = version;
        return Outcome::success(answer);
    }

  private:
    // npm's lines with the token and the registry's credentials masked before they are shown and
    // before the error text quotes the end of them: that end may begin inside either, and a line
    // cut at the limit may end inside the token.
    LineMask masked_line(const std::string& registry) const {
        return [&tokens = tokens_, registry](std::string line) {
            const TextCut cut = line.size() >= kOutputLineLimit ? TextCut::AtEnd : TextCut::None;
            return tokens.masked(without_registry_credentials(std::move(line), registry), cut);
        };
    }

    Result<void> ensure_git() {
        if (query_tool_version(context_, "git").available) {
            log("Git detected.");
            return {};
        }
        log("Git not found. Installing portable Git...");
        if (auto installed = install_portable_git(context_, window_, kVelmarinStage); !installed)
            return installed;
        refresh_path_from_stored_paths(context_);
        return {};
    }

    std::optional<fs::path> git_config_path() const {
        auto temp = context_.os.folders->private_temp_dir();
        if (!temp) return std::nullopt;
        return temp.value() / path_from_utf8(kGitConfigName);
    }

    ChildCommand install_child(const std::string& registry, const std::string& npm_path, bool omit_optional,
                               const std::vector<GitRewritePair>& pairs, const GitConfigFile& config) const {
        ChildCommand npm = bare_tool_command(context_, "npm");
        npm.args({"install", "-g", std::string(kPackage)});
        if (omit_optional) npm.arg("--omit=optional");
        npm.arg("--foreground-scripts");
        // The registry, with any credentials in it, goes through npm's environment, which only this
        // user can read: every local user can read a command line while npm runs. A setting of the
        // user's own under npm's other spelling would be read beside ours, so it is left out.
        npm.unset_env("NPM_CONFIG_REGISTRY");
        npm.env("npm_config_registry", registry);
        npm.env("PATH", npm_path);
        npm.env("SHARP_IGNORE_GLOBAL_LIBVIPS", "1");
        npm.env("NODE_LLAMA_CPP_SKIP_DOWNLOAD", "true");
        for (auto& [name, value] : git_config_environment(pairs, config.path_text()))
            npm.env(name, value);
        return npm;
    }

    // Up to three attempts; the error text when every one failed and velmarin does not run.
    Result<void> install_package(const std::string& registry, const std::string& npm_path, bool reachable,
                                 const std::vector<GitRewritePair>& pairs, const GitConfigFile& config) {
        bool github_network_error = false;
        std::string last_error;
        for (int attempt = 1; attempt <= kMaxInstallAttempts; ++attempt) {
            const std::string of = std::to_string(attempt) + "/" + std::to_string(kMaxInstallAttempts);
            if (attempt > 1) {
                log("Retry attempt " + of + "...");
                progress(20, "Retrying installation (" + of + ")...");
                pause(kRetryPause);
            }
            const bool omit_optional = !reachable || github_network_error;
            log("Running: npm install -g " + std::string(kPackage) +
                (omit_optional ? " --omit=optional --foreground-scripts" : " --foreground-scripts"));
            if (omit_optional)
                log("Note: --omit=optional skips GitHub-hosted optional dependencies (e.g. libsignal-node) "
                    "that are "
                    "unreachable from China.");
            config.write(git_config_text(pairs));

            auto ran = run_child_with_timeout(
                *context_.os.processes, install_child(registry, npm_path, omit_optional, pairs, config),
                window_, kVelmarinStage, context_.limits, masked_line(registry));
            // The attempt's scripts may have written a configuration with a token of its own.
            tokens_.look_again();
            if (ran) return {};
            if (ran.error().kind == LongStepFailure::Kind::NotStarted)
                return Failure{"Failed to install velmarin: " + ran.error().text};

            last_error = ran.error().text;
            log("Install attempt " + std::to_string(attempt) + " failed: " + last_error);
            if (std::string hint = npm_error_hint(last_error); !hint.empty()) log("Hint: " + hint);
            if (is_github_network_error(last_error)) github_network_error = true;
            if (attempt < kMaxInstallAttempts)
                clean_up_before_retry(context_, window_, kVelmarinStage, last_error, npm_path);
        }

        log("Checking if velmarin is usable despite npm errors...");
        refresh_path_from_stored_paths(context_);
        ToolVersion velmarin = query_tool_version(context_, "velmarin");
        if (!velmarin.available)
            return Failure{"Failed to install velmarin after " + std::to_string(kMaxInstallAttempts) +
                           " attempts: " + last_error};
        log("velmarin " + velmarin.version.value_or("") + " is usable despite npm warnings.");
        return {};
    }

    void check_velmarin_runs() {
        refresh_path_from_stored_paths(context_);
        if (query_tool_version(context_, "velmarin").available) return;
        log("Warning: velmarin binary not immediately found in PATH.");
        log("On Windows the new PATH entry takes effect after the app restarts. Please close and reopen this "
            "installer, then proceed to the next step.");
    }

    void put_npm_bin_on_user_path() {
        refresh_path_from_stored_paths(context_);
        auto answer = npm_prefix_answer(context_, augmented_path(context_));
        if (!answer) {
            log(answer.error() + ".");
            return;
        }
        const std::string& prefix = answer.value();
        // npm prints its warnings on standard output too; they are no folder. A relative answer
        // would stand at the front of the login PATH and be read against whatever folder a
        // search is made in.
        if (prefix.empty() || prefix.starts_with("npm") || !path_from_utf8(prefix).is_absolute()) return;
        const std::string bin = utf8_from_path(context_.os.profile->npm_bin_folder(path_from_utf8(prefix)));
        (void)add_to_user_path(context_, {bin});
    }

    void run_doctor() {
        progress(85, "Running velmarin doctor...");
        log("Running velmarin doctor --non-interactive for config migration and health check...");
        // Its work (a migration, say) is not cut short; the install just stops waiting for it.
        auto ran = run_velmarin(context_, {"doctor", "--non-interactive"}, kInstallDoctorLimit,
                                OnTimeout::LeaveRunning);
        if (!ran) {
            log("velmarin doctor failed to run: " + ran.error().text + " (non-fatal)");
            return;
        }
        const RunResult& result = ran.value();
        if (result.timed_out || !result.status) {
            log(velmarin_timed_out("doctor", kInstallDoctorLimit) + " (non-fatal).");
            return;
        }
        // The doctor may quote Velmarin's settings, the gateway's token among them; the log shows
        // it masked, as the launch's report does.
        const auto token = gateway_token(context_);
        if (std::string out = trim_unicode(result.out_text()); !out.empty())
            log("doctor: " + without_token(out, token));
        if (std::string err = trim_unicode(result.err_text()); !err.empty())
            log("doctor stderr: " + without_token(err, token));
        log(result.status->success() ? "velmarin doctor completed successfully."
                                     : "velmarin doctor exited with warnings (non-fatal).");
    }

    std::string installed_version() {
        auto ran =
            run_tool_bounded(context_, "npm", {"list", "-g", "velmarin", "--depth=0", "--json"}, kListLimit);
        if (ran && ran.value().timed_out) log("npm list -g velmarin " + timed_out_text(kListLimit) + ".");
        if (!ran || !ran.value().success()) return "unknown";
        Json listed = Json::parse(ran.value().out, nullptr, /*allow_exceptions=*/false);
        if (listed.is_discarded()) return "unknown";
        const Json* value = member_at(listed, {"dependencies", "velmarin", "version"});
        return value != nullptr && value->is_string() ? value->get<std::string>() : "unknown";
    }

    SeenGatewayTokens& tokens_;
};

}  // namespace

Outcome install_velmarin(const CommandCall& call) {
    // Refused before anything runs: the address goes to npm, and nothing else may.
    auto registry = npm_registry_address(call.args.text("mirror"));
    if (!registry) return Outcome::failure(registry.error());
    // One install or uninstall at a time: they share npm's folders, the temporary files and the
    // PATH. A second call waits here until the first has ended.
    auto operations = lock_install_operations(*call.context.os.folders);
    if (!operations) return Outcome::failure(operations.error());
    UnfinishedInstallMark mark(*call.context.os.folders, InstallKind::Velmarin);
    // Credentials in the address reach npm alone: npm and Git print the address in their output
    // and errors, which go to the page as log lines and as the error text. Velmarin's scripts may
    // print its configuration, the gateway's token in it.
    SeenGatewayTokens tokens(call.context);
    auto hide = [&address = registry.value(), &tokens](std::string text) {
        return tokens.masked(without_registry_credentials(std::move(text), address));
    };
    SecretHidingSink events(call.window, hide);
    Outcome outcome = VelmarinInstall(call.context, events, tokens).run(registry.value());
    if (outcome.ok()) return outcome;
    return Outcome::failure(hide(outcome.error()));
}

}  // namespace velmarinx
