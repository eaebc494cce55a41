#include "commands/toolkit/velmarin_cli.hpp"

#include "commands/toolkit/bounded_tool_run.hpp"
#include "commands/toolkit/gateway_token.hpp"
#include "commands/toolkit/stored_paths.hpp"
#include "commands/toolkit/tools.hpp"
#include "support/secret_masks.hpp"
#include "support/text.hpp"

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
                                      std::chrono::milliseconds limit, OnTimeout past_limit) {
    RunOptions options = bounded_run_options(context, limit);
    options.on_timeout = past_limit;
    // Velmarin's output may quote its settings, the gateway's token among them, and every command
    // shows it somewhere. The token the run may have made or replaced is masked as well.
    const auto token_before = gateway_token(context);
    auto run = context.os.processes->capture(velmarin_child(context, words), options);
    if (!run) return run;
    const auto token_after = gateway_token(context);
    for (std::string* output : {&run.value().out, &run.value().err}) {
        // Cut at the limit, an output may end inside the token: whether it was is read before the
        // masks change its length.
        const TextCut cut = output->size() >= kKeptOutputLimit ? TextCut::AtEnd : TextCut::None;
        *output = without_token(std::move(*output), token_before, cut);
        if (token_after != token_before) *output = without_token(std::move(*output), token_after, cut);
    }
    return run;
}

std::string velmarin_timed_out(std::string_view subcommand, std::chrono::milliseconds limit) {
    return "velmarin " + std::string(subcommand) + " " + timed_out_text(limit);
}

bool succeeded(const ProcessResult<RunResult>& run) {
    return run.ok() && !run.value().timed_out && run.value().success();
}

bool timed_out(const ProcessResult<RunResult>& run) {
    return run.ok() && run.value().timed_out;
}

std::string error_or_output(const RunResult& result) {
    std::string err = result.err_text();
    return err.empty() ? result.out_text() : err;
}

}  // namespace velmarinx
