/*
 * Runs a named tool to its end or its time limit, whichever comes first, with the same options for
 * every caller. The limit is scaled by the context for the run, while the timeout text is given
 * the unscaled one.
 */
#include "commands/toolkit/bounded_tool_run.hpp"

#include "commands/toolkit/tools.hpp"

namespace velmarinx {

RunOptions bounded_run_options(const CommandContext& context, std::chrono::milliseconds limit) {
    RunOptions options;
    options.time_limit = context.limits.scaled(limit);
    options.on_timeout = OnTimeout::KillTree;
    options.kept_output_bytes = kKeptOutputLimit;
    return options;
}

ProcessResult<RunResult> run_tool_bounded(const CommandContext& context, const std::string& tool,
                                          const std::vector<std::string>& arguments,
                                          std::chrono::milliseconds limit) {
    ChildCommand command = bare_tool_command(context, tool);
    command.args(arguments);
    return context.os.processes->capture(command, bounded_run_options(context, limit));
}

std::string timed_out_text(std::chrono::milliseconds limit) {
    // Part seconds are cut off: 1500ms reads "1s".
    return "timed out after " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + "s";
}

}  // namespace velmarinx
