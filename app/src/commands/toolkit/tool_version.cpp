#include "commands/toolkit/tool_version.hpp"

#include <chrono>

#include "commands/toolkit/augmented_path.hpp"
#include "commands/toolkit/tools.hpp"
#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Far beyond what a healthy tool needs to print its version, also a slow npm on a busy machine;
// a tool that takes longer is stuck, and would hold whatever waits for it (the install lock).
constexpr std::chrono::milliseconds kVersionProbeLimit = 30s;

ProcessResult<RunResult> run_version_probe(const CommandContext& context, ChildCommand command) {
    command.arg("--version");
    RunOptions options;
    options.time_limit = context.limits.scaled(kVersionProbeLimit);
    options.on_timeout = OnTimeout::KillTree;
    // A tool that leaves something running in the background leaves it to us: it goes too.
    options.end_group_on_exit = true;
    options.kept_output_bytes = kKeptOutputLimit;
    return context.os.processes->capture(command, options);
}

}  // namespace

ToolVersion query_tool_version(const CommandContext& context, std::string_view tool) {
    auto run = run_version_probe(context, bare_tool_command(context, std::string(tool)));
    if (!run || !run->success()) return {};
    std::string version = trim_unicode(run->out_text());
    if (version.empty()) return {true, std::nullopt};
    return {true, std::move(version)};
}

Result<std::string> program_version(const CommandContext& context, const std::filesystem::path& program) {
    ChildCommand command = context.os.profile->tool_child(utf8_from_path(program));
    command.env("PATH", augmented_path(context));
    auto run = run_version_probe(context, std::move(command));
    if (!run) return Failure{run.error().text};
    if (run->timed_out) return Failure{"no answer within its time limit"};
    if (!run->success()) return Failure{run->status->text()};
    std::string version = trim_unicode(run->out_text());
    if (version.empty()) return Failure{"no version printed"};
    return version;
}

std::optional<std::string> tool_version(const CommandContext& context, const std::string& tool) {
    return query_tool_version(context, tool).version;
}

}  // namespace velmarinx
