#include "commands/tool_version.hpp"

#include <chrono>

#include "commands/toolkit/tools.hpp"
#include "support/text.hpp"

namespace velmarinx {
namespace {

using namespace std::chrono_literals;

// Far beyond what a healthy tool needs to print its version, also a slow npm on a busy machine;
// a tool that takes longer is stuck, and would hold whatever waits for it (the install lock).
constexpr std::chrono::milliseconds kProbeLimit = 30s;
// A version is one short line; a tool that prints without end must not fill the memory.
constexpr std::size_t kProbeKeptBytes = 64 * 1024;

}  // namespace

ToolVersion query_tool_version(const CommandContext& context, std::string_view tool) {
    ChildCommand command = shell_command(context, std::string(tool));
    command.arg("--version");
    RunOptions options;
    options.time_limit = context.limits.scaled(kProbeLimit);
    options.on_timeout = OnTimeout::KillTree;
    // A tool that leaves something running in the background leaves it to us: it goes too.
    options.end_group_on_exit = true;
    options.kept_output_bytes = kProbeKeptBytes;
    auto run = context.os.processes->capture(command, options);
    if (!run || !run->success()) return {};
    std::string version = trim_unicode(run->out_text());
    if (version.empty()) return {true, std::nullopt};
    return {true, std::move(version)};
}

std::optional<std::string> tool_version(const CommandContext& context, const std::string& tool) {
    return query_tool_version(context, tool).version;
}

}  // namespace velmarinx
