#include "commands/tool_version.hpp"

#include "commands/toolkit/tools.hpp"
#include "platform/process.hpp"
#include "support/text.hpp"

namespace velmarinx {

std::optional<std::string> tool_version(const CommandContext& context, const std::string& tool) {
    auto run = context.os.processes->capture(shell_command(context, tool).arg("--version"));
    // A tool that cannot be started counts as missing.
    if (!run || !run->success()) return std::nullopt;
    std::string version = trim_unicode(run->out_text());
    if (version.empty()) return std::nullopt;
    return version;
}

}  // namespace velmarinx
