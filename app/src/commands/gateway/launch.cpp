#include <chrono>
#include <system_error>

#include "commands/gateway/gateway_address.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "commands/gateway/launch_report.hpp"
#include "commands/toolkit/gateway_token.hpp"
#include "commands/toolkit/tools.hpp"
#include "commands/toolkit/velmarin_cli.hpp"
#include "platform/file_handle.hpp"
#include "platform/files.hpp"
#include "support/secret_masks.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPreparingLimit = 5s;  // local mode, service start and stop
constexpr std::chrono::milliseconds kDiagnosticsLimit = 10s;
constexpr std::chrono::milliseconds kProbePause = 1s;
constexpr std::chrono::milliseconds kEarlyExitPause = 500ms;
constexpr int kServiceProbes = 10;
constexpr int kForegroundProbes = 30;

// <home>/.velmarin/logs, or that relative path when the profile folder is unknown.
std::filesystem::path logs_dir(const CommandContext& context) {
    std::filesystem::path relative = std::filesystem::path(".velmarin") / "logs";
    auto home = context.os.folders->home();
    return home ? *home / relative : relative;
}

void pause(const CommandContext& context, std::chrono::milliseconds length) {
    context.clock->sleep_for(context.limits.paused(length));
}

// A service step: output discarded, its whole tree ended when it outlives the limit.
ProcessResult<RunResult> run_service_step(const CommandContext& context, const std::string& verb) {
    ChildCommand command = velmarin_child(context, {"gateway", verb});
    command.stdout_setting = StreamSetting::Null;
    command.stderr_setting = StreamSetting::Null;
    RunOptions options;
    options.time_limit = context.limits.scaled(kPreparingLimit);
    options.on_timeout = OnTimeout::KillTree;
    return context.os.processes->capture(command, options);
}

// Up to `passes` times: a pause, then a probe; true at the first probe that finds it up.
bool wait_for_gateway(const CommandContext& context, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        pause(context, kProbePause);
        if (probe_gateway(context)) return true;
    }
    return false;
}

// Only a gateway of ours is handed the token. Another user's program answering on the port ends
// the launch, since no gateway of ours can listen there while it does; a port found free again
// since the probe gets the bare address.
Outcome open_dashboard(const CommandContext& context) {
    const PortHolder holder = gateway_port_holder(context);
    if (holder == PortHolder::Others) return Outcome::failure(port_held_by_another_text(context));
    std::string url = dashboard_url(context, holder);
    if (auto opened = open_in_browser(context, url); !opened) return Outcome::failure(opened.error());
    return Outcome::success(url);
}

// The log's end with the gateway's token masked: read from the end of the file, a token's length
// more than is shown, and masked before any of it is cut off, so that no piece of a token is left
// at the cut.
ErrorLogEnd read_error_log(const CommandContext& context, const std::filesystem::path& log) {
    const auto token = gateway_token(context);
    auto end = read_file_end(log, kErrorLogReadBytes + (token ? token->size() : 0));
    if (!end) return {};
    return error_log_end(end->bytes, end->cut, token);
}

std::string run_diagnostics(const CommandContext& context) {
    auto run = run_velmarin(context, {"doctor"}, kDiagnosticsLimit, OnTimeout::LeaveRunning);
    if (!run || run.value().timed_out) return {};
    return diagnostics_text(run.value().out_text(), run.value().err_text());
}

}  // namespace

Outcome launch_velmarin(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    if (probe_gateway(context)) return open_dashboard(context);

    // Preparing: whatever becomes of these, the ladder goes on.
    (void)run_velmarin(context, {"config", "set", "gateway.mode", "local"}, kPreparingLimit,
                       OnTimeout::LeaveRunning);
    const std::filesystem::path logs = logs_dir(context);
    std::error_code ignored;
    std::filesystem::create_directories(logs, ignored);

    // Velmarin's own background service first.
    if (succeeded(run_service_step(context, "start")) && wait_for_gateway(context, kServiceProbes))
        return open_dashboard(context);
    (void)run_service_step(context, "stop");
    pause(context, kProbePause);

    // Then the gateway in the foreground, as a child of ours that is let go of once it serves.
    const std::filesystem::path log = logs / "gateway.err.log";
    auto log_file = create_fresh_file(log);
    ChildCommand foreground = tool_command(context, "velmarin");
    foreground.args({"gateway", "run", "--port", std::to_string(context.gateway_port)});
    auto started =
        context.os.processes->start_released(foreground, log_file ? log_file.value().get() : nullptr);
    if (log_file) log_file.value().reset();
    if (!started) return Outcome::failure("Failed to launch velmarin gateway: " + started.error().text);
    std::unique_ptr<ReleasedChild> gateway = std::move(started).value();

    pause(context, kEarlyExitPause);
    if (auto status = gateway->exit_status())
        return Outcome::failure(
            exited_immediately_text(*status, error_log_report_text(read_error_log(context, log))));

    for (int pass = 0; pass < kForegroundProbes; ++pass) {
        pause(context, kProbePause);
        // Up: the gateway is released and runs on after the reply, even if no browser opens.
        if (probe_gateway(context)) return open_dashboard(context);
        // One that has ended will not answer: the report is made now instead of after every pass.
        if (gateway->exit_status()) break;
    }
    gateway->end_tree();

    std::string diagnostics = run_diagnostics(context);
    return Outcome::failure(no_response_text(diagnostics, error_log_tail(read_error_log(context, log).text)));
}

}  // namespace velmarinx
