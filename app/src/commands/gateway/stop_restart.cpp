#include <chrono>
#include <future>
#include <system_error>

#include "commands/gateway/gateway_address.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "commands/gateway/velmarin_cli.hpp"
#include "commands/toolkit/stored_paths.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kStopLimit = 10s;
constexpr std::chrono::milliseconds kRestartPreparingLimit = 10s;
constexpr std::chrono::milliseconds kRestartLimit = 15s;
constexpr std::chrono::milliseconds kRestartProbePause = 1s;
constexpr int kRestartProbes = 30;

const std::vector<std::string> kLocalMode = {"config", "set", "gateway.mode", "local"};

// The first two preparing steps side by side, then the third; their outcomes do not matter.
void prepare_service(const CommandContext& context) {
    refresh_path_from_stored_paths(context);
    std::future<void> local_mode;
    try {
        local_mode = std::async(std::launch::async,
                                [&] { (void)run_velmarin(context, kLocalMode, kRestartPreparingLimit); });
    } catch (const std::system_error&) {
        (void)run_velmarin(context, kLocalMode, kRestartPreparingLimit);
    }
    (void)run_velmarin(context, {"gateway", "uninstall"}, kRestartPreparingLimit);
    if (local_mode.valid()) local_mode.get();
    (void)run_velmarin(context, {"gateway", "install"}, kRestartPreparingLimit);
}

}  // namespace

Outcome stop_velmarin_gateway(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto run = run_velmarin(context, {"gateway", "stop"}, kStopLimit);
    if (run && run.value().timed_out) return Outcome::failure("velmarin gateway stop timed out after 10s");
    if (!run) return Outcome::failure("Failed to stop gateway: " + run.error().text);
    if (!run.value().success()) return Outcome::failure("Stop failed: " + error_or_output(run.value()));
    return Outcome::success(run.value().out_text());
}

Outcome restart_velmarin_gateway(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    prepare_service(context);

    auto run = run_velmarin(context, {"gateway", "restart"}, kRestartLimit);
    if (run && run.value().timed_out) return Outcome::failure("velmarin gateway restart timed out after 15s");
    if (!run) return Outcome::failure("Failed to restart gateway: " + run.error().text);
    // Only the error output: Velmarin's restart reports its trouble there.
    if (!run.value().success()) return Outcome::failure("Restart failed: " + run.value().err_text());

    for (int pass = 0; pass < kRestartProbes; ++pass) {
        context.clock->sleep_for(context.limits.scaled(kRestartProbePause));
        if (!probe_gateway(context)) continue;
        const PortHolder holder = gateway_port_holder(context);
        if (holder != PortHolder::Us) return Outcome::failure(port_held_by_another_text(context));
        return Outcome::success(dashboard_url(context, holder));
    }
    return Outcome::failure("Gateway restarted but did not respond within 30s. Run diagnostics to check.");
}

}  // namespace velmarinx
