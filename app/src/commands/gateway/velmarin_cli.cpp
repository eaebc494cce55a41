/*
 * Finds Velmarin's program, builds its child command, runs it with or without a limit, and reads
 * the result for the gateway commands.
 */
#include "commands/gateway/velmarin_cli.hpp"

#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tools.hpp"

namespace velmarinx {

Result<void> find_velmarin(const CommandContext& context) {
    refresh_path_from_stored_paths(context);
    auto found = find_tool(context, "velmarin");
    if (!found) return Failure{found.error()};
    return {};
}

ChildCommand velmarin_child(const CommandContext& context, const std::vector<std::string>& words) {
    ChildCommand command = bare_tool_command(context, "velmarin");
    command.args(words);
    return command;
}

ProcessResult<RunResult> run_velmarin(const CommandContext& context, const std::vector<std::string>& words,
                                      std::optional<std::chrono::milliseconds> limit) {
    RunOptions options;
    // Without a limit the options keep their defaults, and the timeout behaviour is left unset
    // too.
    if (limit) {
        options.time_limit = context.limits.scaled(*limit);
        options.on_timeout = OnTimeout::LeaveRunning;
    }
    return context.os.processes->capture(velmarin_child(context, words), options);
}

bool succeeded(const ProcessResult<RunResult>& run) {
    // The order matters: the value is read only after the run is known to have one.
    return run.ok() && !run.value().timed_out && run.value().success();
}

std::string error_or_output(const RunResult& result) {
    std::string err = result.err_text();
    // Only a truly empty error output gives way; one holding just a line feed is still returned.
    return err.empty() ? result.out_text() : err;
}

}  // namespace velmarinx
