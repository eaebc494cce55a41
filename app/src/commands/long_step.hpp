#pragma once

#include <chrono>
#include <string_view>

#include "app/context.hpp"
#include "app/event_sink.hpp"
#include "app/outcome.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace velmarinx {

// The time limit of a long install step (an extraction, an npm install), before scaling.
inline constexpr std::chrono::milliseconds kLongStepLimit = std::chrono::minutes(10);

// Runs a long install step: every line the child prints goes out as a log event of `stage`,
// the first part of its error output is kept for the error text, and past the (scaled) ten
// minutes the child's whole process group is ended. Answers null when the child exits with 0,
// else "Process exited with status: ..." or "Process timed out after 10 minutes".
// Throws ProcessError when the child cannot be started, for the caller to handle.
Outcome run_child_with_timeout(const ChildCommand& command, const Environment& environment, EventSink& window,
                               std::string_view stage, const TimeLimits& limits);

}  // namespace velmarinx
