#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "platform/process.hpp"
#include "support/result.hpp"

namespace velmarinx {

// The start every gateway command shares: the PATH refreshed from the stored Paths, then
// Velmarin's program looked up; its failure is the command's ("velmarin is not installed or not
// in PATH"). The path found is not used: the children run Velmarin by name.
Result<void> find_velmarin(const CommandContext& context);

// Velmarin's command line with `words` after it, as the gateway commands run it (found on the
// augmented PATH, each word one argument, unchanged).
ChildCommand velmarin_child(const CommandContext& context, const std::vector<std::string>& words);

// Runs `velmarin WORDS...` capturing both outputs. With a limit (scaled by the context), a child
// that outlives it is left running, its output no longer read: the result then says timed_out.
ProcessResult<RunResult> run_velmarin(const CommandContext& context, const std::vector<std::string>& words,
                                      std::optional<std::chrono::milliseconds> limit = std::nullopt);

// Whether a run exited with code 0 within its limit.
bool succeeded(const ProcessResult<RunResult>& run);

// The error output as text, or the standard output when the error output is empty.
std::string error_or_output(const RunResult& result);

}  // namespace velmarinx
