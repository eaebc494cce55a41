#pragma once

#include <chrono>
#include <string>
#include <string_view>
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

// Runs `velmarin WORDS...` capturing both outputs, at most kKeptOutputLimit bytes of each kept: a
// report printed without end must not fill the memory. The gateway's token, as the settings hold
// it before and after the run, is masked in both (see without_token), so that no command shows it. Every run has a limit (scaled by the
// context): past it the child is ended with everything it started, or, where Velmarin's work must
// not be cut short, left running with its output no longer read. The result then says timed_out.
ProcessResult<RunResult> run_velmarin(const CommandContext& context, const std::vector<std::string>& words,
                                      std::chrono::milliseconds limit,
                                      OnTimeout past_limit = OnTimeout::KillTree);

// "velmarin SUBCOMMAND timed out after Ns", N the unscaled limit: the subcommand's words alone,
// never the values after them, which may be secrets.
std::string velmarin_timed_out(std::string_view subcommand, std::chrono::milliseconds limit);

// Whether a run exited with code 0 within its limit.
bool succeeded(const ProcessResult<RunResult>& run);

// Whether a run was given up at its limit.
bool timed_out(const ProcessResult<RunResult>& run);

// The error output as text, or the standard output when the error output is empty.
std::string error_or_output(const RunResult& result);

}  // namespace velmarinx
