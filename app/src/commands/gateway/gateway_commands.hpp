#pragma once

#include "app/command_spec.hpp"

namespace velmarinx {

// Velmarin's state and its gateway, driven through Velmarin's own command line.

// The VelmarinStatus record: installed, running, current_version, latest_version, needs_update,
// gateway_url. Never fails.
Outcome check_velmarin_status(const CommandCall& call);

// Brings the gateway up (service first, then a released foreground run) and opens its dashboard;
// answers the dashboard address.
Outcome launch_velmarin(const CommandCall& call);

// `velmarin gateway stop` within 10 s; answers its standard output.
Outcome stop_velmarin_gateway(const CommandCall& call);

// Prepares the service, `velmarin gateway restart` within 15 s, then waits for the gateway;
// answers the dashboard address.
Outcome restart_velmarin_gateway(const CommandCall& call);

// Opens the dashboard address, running or not, and answers it.
Outcome velmarin_dashboard(const CommandCall& call);

// `velmarin doctor`; answers its standard output whatever its exit code.
Outcome velmarin_doctor(const CommandCall& call);

// `velmarin health --json`; answers its standard output, unparsed.
Outcome velmarin_health(const CommandCall& call);

// Local mode, stop, uninstall and install of the service, then the data folder; answers the
// report, one line per step.
Outcome repair_velmarin(const CommandCall& call);

}  // namespace velmarinx
