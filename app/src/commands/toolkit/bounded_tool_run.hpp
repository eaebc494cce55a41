#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "platform/process.hpp"

namespace velmarinx {

// How a child whose output is read whole runs when it must not outlive `limit` (scaled by the
// context): past the limit it is ended with everything it started, and at most kKeptOutputLimit
// bytes of each output are kept. A hung npm or Velmarin must not hold a command, and a lock or a
// spinner with it, for ever, nor one printing without end fill the memory.
RunOptions bounded_run_options(const CommandContext& context, std::chrono::milliseconds limit);

// Runs `tool ARGUMENTS...` (a bare name, found on the augmented search path, each argument
// reaching it unchanged) with both outputs captured, under bounded_run_options: a child still
// running after `limit` is ended, and the result says timed_out.
ProcessResult<RunResult> run_tool_bounded(const CommandContext& context, const std::string& tool,
                                          const std::vector<std::string>& arguments,
                                          std::chrono::milliseconds limit);

// "timed out after Ns", N the unscaled limit in whole seconds.
std::string timed_out_text(std::chrono::milliseconds limit);

}  // namespace velmarinx
