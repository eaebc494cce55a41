/*
 * Stops or restarts the gateway by running Velmarin's own command line as child processes. Both
 * commands first look the program up and end there when it is not found. The restart then runs
 * three preparing steps whose results it ignores, runs the restart itself, and asks the gateway
 * again and again until it answers or the tries are used up. A child that outlives its limit is
 * left running, so a timeout reported here does not mean that its work has stopped.
 */
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>

#include "commands/gateway/gateway_address.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "commands/toolkit/bounded_tool_run.hpp"
#include "commands/toolkit/gateway_token.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/velmarin_cli.hpp"
#include "support/secret_masks.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kStopLimit = 10s;
constexpr std::chrono::milliseconds kRestartPreparingLimit = 10s;
constexpr std::chrono::milliseconds kRestartLimit = 15s;
// Thirty pauses of one second make up the 30s named in the restart's last failure text, so a
// change to either number has to change that text too. The time the probes themselves take comes
// on top.
constexpr std::chrono::milliseconds kRestartProbePause = 1s;
constexpr int kRestartProbes = 30;

const std::vector<std::string> kLocalMode = {"config", "set", "gateway.mode", "local"};

// A preparing step past its limit is left to finish its work; the restart no longer waits for it.
void run_preparing_step(const CommandContext& context, const std::vector<std::string>& words,
                        std::function<void()> on_started = {}) {
    RunOptions options = bounded_run_options(context, kRestartPreparingLimit);
    options.on_timeout = OnTimeout::LeaveRunning;
    options.on_started = std::move(on_started);
    (void)context.os.processes->capture(velmarin_child(context, words), options);
}

// The first two preparing steps side by side, the first started first, then the third; their
// outcomes do not matter.
void prepare_service(const CommandContext& context) {
    refresh_path_from_stored_paths(context);
    std::promise<void> started;
    std::future<void> first_started = started.get_future();
    // The release is called when the child starts and again when the step is over. A promise
    // throws when it is set twice, so only the first call may reach it.
    std::once_flag once;
    // Once the first step has started, or could not be.
    auto release_second = [&] { std::call_once(once, [&] { started.set_value(); }); };
    // Declared after the promise and the flag, so it is destroyed before them. The future of an
    // async task waits for the task in its destructor, which keeps the captured locals alive even
    // when a later step throws.
    std::future<void> local_mode;
    try {
        local_mode = std::async(std::launch::async, [&] {
            try {
                run_preparing_step(context, kLocalMode, release_second);
            } catch (...) {
                release_second();
                throw;
            }
            // Covers a step that ended without reporting a start; otherwise the wait below would
            // never return.
            release_second();
        });
    } catch (const std::system_error&) {
        // With no thread to be had, the step runs here to its end or limit, and the wait below
        // then returns at once.
        run_preparing_step(context, kLocalMode);
        release_second();
    }
    first_started.wait();
    run_preparing_step(context, {"gateway", "uninstall"});
    // The install must not begin while the first step is still being waited for. An exception from
    // that step comes out here.
    if (local_mode.valid()) local_mode.get();
    run_preparing_step(context, {"gateway", "install"});
}

}  // namespace

Outcome stop_velmarin_gateway(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto run = run_velmarin(context, {"gateway", "stop"}, kStopLimit, OnTimeout::LeaveRunning);
    if (timed_out(run)) return Outcome::failure(velmarin_timed_out("gateway stop", kStopLimit));
    if (!run) return Outcome::failure("Failed to stop gateway: " + run.error().text);
    if (!run.value().success()) return Outcome::failure("Stop failed: " + error_or_output(run.value()));
    return Outcome::success(run.value().out_text());
}

Outcome restart_velmarin_gateway(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    prepare_service(context);

    auto run = run_velmarin(context, {"gateway", "restart"}, kRestartLimit, OnTimeout::LeaveRunning);
    if (timed_out(run)) return Outcome::failure(velmarin_timed_out("gateway restart", kRestartLimit));
    if (!run) return Outcome::failure("Failed to restart gateway: " + run.error().text);
    // Only the error output: Velmarin's restart reports its trouble there.
    if (!run.value().success()) return Outcome::failure("Restart failed: " + run.value().err_text());

    // The pause comes before each probe, the first included. Silence leads to another try, but a
    // port held by another user ends the command at once, since waiting longer would not make that
    // answer ours.
    for (int pass = 0; pass < kRestartProbes; ++pass) {
        context.clock->sleep_for(context.limits.paused(kRestartProbePause));
        if (!probe_gateway(context)) continue;
        // Another user's program on the port is no gateway of ours, and gets no token.
        const PortHolder holder = gateway_port_holder(context);
        if (holder == PortHolder::Others) return Outcome::failure(port_held_by_another_text(context));
        return Outcome::success(dashboard_url(context, holder));
    }
    return Outcome::failure("Gateway restarted but did not respond within 30s. Run diagnostics to check.");
}

}  // namespace velmarinx
