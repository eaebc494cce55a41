#include <chrono>

#include "commands/gateway/gateway_address.hpp"
#include "commands/gateway/gateway_commands.hpp"
#include "commands/toolkit/gateway_token.hpp"
#include "commands/toolkit/tools.hpp"
#include "commands/toolkit/velmarin_cli.hpp"
#include "support/secret_masks.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Velmarin's checks take seconds; a doctor or a health check still running past these is stuck,
// and would keep the dashboard's button busy for as long as it lives.
constexpr std::chrono::milliseconds kDoctorLimit = 60s;
constexpr std::chrono::milliseconds kHealthLimit = 30s;

}  // namespace

Outcome velmarin_dashboard(const CommandCall& call) {
    const CommandContext& context = call.context;
    // Without Velmarin's program there is no dashboard to open.
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    // Opened whether or not the gateway runs, but never toward another user's program.
    const PortHolder holder = gateway_port_holder(context);
    if (holder == PortHolder::Others) return Outcome::failure(port_held_by_another_text(context));
    std::string url = dashboard_url(context, holder);
    if (auto opened = open_in_browser(context, url); !opened) return Outcome::failure(opened.error());
    return Outcome::success(url);
}

Outcome velmarin_doctor(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto run = run_velmarin(context, {"doctor"}, kDoctorLimit);
    if (!run) return Outcome::failure("Failed to run doctor: " + run.error().text);
    if (timed_out(run)) return Outcome::failure(velmarin_timed_out("doctor", kDoctorLimit));
    // A doctor that finds problems exits with an error: its report is still the answer.
    return Outcome::success(run.value().out_text());
}

Outcome velmarin_health(const CommandCall& call) {
    const CommandContext& context = call.context;
    if (auto found = find_velmarin(context); !found) return Outcome::failure(found.error());
    auto run = run_velmarin(context, {"health", "--json"}, kHealthLimit);
    if (!run) return Outcome::failure("Failed to check health: " + run.error().text);
    if (timed_out(run)) return Outcome::failure(velmarin_timed_out("health", kHealthLimit));
    if (!run.value().success())
        return Outcome::failure("Health check failed: " + error_or_output(run.value()));
    return Outcome::success(run.value().out_text());
}

}  // namespace velmarinx
