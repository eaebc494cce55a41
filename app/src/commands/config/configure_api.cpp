#include <chrono>

#include "commands/config/config_commands.hpp"
#include "commands/config/onboarding.hpp"
#include "commands/config/velmarin_config.hpp"
#include "commands/config/warning_line.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tools.hpp"
#include "commands/toolkit/velmarin_cli.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kOnboardingLimit = 60s;
// Storing one setting takes a moment; a config set still running past this is stuck.
constexpr std::chrono::seconds kDefaultModelLimit = 30s;

// Why the onboarding did not succeed, telling a failure to run it, an exit and the time limit apart.
std::string onboarding_failure(const ProcessResult<RunResult>& run) {
    if (!run) {
        const bool started = run.error().kind == ProcessFailure::Kind::WaitFailed;
        return (started ? "its output could not be collected: " : "it could not be started: ") +
               run.error().text;
    }
    if (run.value().timed_out) return velmarin_timed_out("onboard", kOnboardingLimit);
    return run.value().status ? run.value().status->text() : "it ended without an exit status";
}

// Velmarin's default model, after a successful onboarding. Its failure is only a warning: the
// provider itself is configured.
void set_default_model(const CommandContext& context, const ProviderSettings& settings) {
    auto run =
        run_velmarin(context, {"config", "set", "agents.defaults.model.primary", primary_model(settings)},
                     kDefaultModelLimit);
    if (!run)
        write_warning_line("Warning: failed to set default model: " + run.error().text);
    else if (run.value().timed_out)
        write_warning_line("Warning: " + velmarin_timed_out("config set", kDefaultModelLimit));
    else if (!run.value().success())
        write_warning_line("Warning: velmarin config set failed: " + run.value().err_text());
}

}  // namespace

Outcome configure_api(const CommandCall& call) {
    const CommandContext& context = call.context;
    const ProviderSettings settings{call.args.text("provider"), call.args.text("apiKey"),
                                    call.args.text("baseUrl"), call.args.text("model")};

    // Without the private folder no save can hold the lock between running copies: refused before
    // anything runs, Velmarin's onboarding (which writes the file too) included.
    if (auto folder = context.os.folders->private_temp_dir(); !folder) return Outcome::failure(folder.error());
    refresh_path_from_stored_paths(context);
    if (!find_tool(context, "velmarin"))
        return Outcome::failure(
            "velmarin is not found in PATH. If you just installed it, please restart the application and try "
            "again.");
    if (settings.provider == kFileOnlyProvider) return outcome_of(write_provider_config(context, settings));

    // An onboarding past its limit is given up, not ended: it may still be doing Velmarin's work,
    // and it configures the same provider as the fallback below.
    auto onboarded =
        run_velmarin(context, onboarding_words(settings), kOnboardingLimit, OnTimeout::LeaveRunning);
    if (!succeeded(onboarded)) {
        write_warning_line("Warning: velmarin onboard failed, falling back to direct config: " +
                           onboarding_failure(onboarded));
        return outcome_of(write_provider_config(context, settings));
    }
    if (sets_default_model(settings)) set_default_model(context, settings);
    return Outcome::success(nullptr);
}

}  // namespace velmarinx
