#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "app/context.hpp"
#include "framework/event_sink.hpp"
#include "platform/process.hpp"
#include "support/result.hpp"

namespace velmarinx {

// The time limit of a long install step (an extraction, an npm install), before scaling.
inline constexpr std::chrono::milliseconds kLongStepLimit = std::chrono::minutes(10);

// Why a long step failed.
struct LongStepFailure {
    enum class Kind {
        NotStarted,  // `text` is the cause alone, for the caller to put after its own words
        Failed       // `text` is the whole error text of the step
    };
    Kind kind = Kind::Failed;
    std::string text;
};

// What a step's output line becomes before it is shown or kept: a child may print secrets.
using LineMask = std::function<std::string(std::string line)>;

// Runs a long install step: every line the child prints goes out as a log event of `stage`,
// the first part of its error output is kept for the error text, and past the (scaled) ten
// minutes the child's whole process group is ended. Each line is first run through `mask`, when
// given, so that a secret is masked whole before the error text quotes a part of the output.
// Succeeds when the child exits with 0; fails with "Process exited with status: ..." or "Process
// timed out after 10 minutes", or with the cause when the child cannot be started.
Result<void, LongStepFailure> run_child_with_timeout(const ProcessRunner& processes,
                                                     const ChildCommand& command, EventSink& window,
                                                     std::string_view stage, const TimeLimits& limits,
                                                     const LineMask& mask = nullptr);

}  // namespace velmarinx
