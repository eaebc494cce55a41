#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "platform/process.hpp"

namespace velmarinx {

// Runs `tool ARGUMENTS...` (a bare name, found on the augmented search path, each argument
// reaching it unchanged) with both outputs captured. A child still running after `limit` (scaled
// by the context) is ended with everything it started, and the result says timed_out: a hung npm
// or Velmarin must not hold a command, and the install lock with it, for ever.
ProcessResult<RunResult> run_tool_bounded(const CommandContext& context, const std::string& tool,
                                          const std::vector<std::string>& arguments,
                                          std::chrono::milliseconds limit);

// "timed out after Ns", N the unscaled limit in whole seconds.
std::string timed_out_text(std::chrono::milliseconds limit);

}  // namespace velmarinx
