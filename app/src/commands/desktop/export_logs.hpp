#pragma once

#include <string>

#include "app/clock.hpp"
#include "app/command_spec.hpp"

namespace velmarinx {

// `export_logs` {logs}: writes the lines, joined with "\n", to
// <home>/.velmarin/logs/install-log-{unix_timestamp_secs}.txt and answers the file's path.
Outcome export_logs(const CommandCall& call);

// Whole seconds since 1970-01-01 00:00:00 UTC in decimal; "0" for a clock set before then.
std::string unix_timestamp_secs(const Clock& clock);

}  // namespace velmarinx
