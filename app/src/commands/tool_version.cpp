#include "commands/tool_version.hpp"

#include "commands/toolkit/tools.hpp"
#include "support/text.hpp"

namespace velmarinx {

ToolVersion query_tool_version(const CommandContext& context, std::string_view tool) {
    ChildCommand command = shell_command(context, std::string(tool));
    command.arg("--version");
    auto run = context.os.processes->capture(command);
    if (!run || !run->success()) return {};
    std::string version = trim_unicode(run->out_text());
    if (version.empty()) return {true, std::nullopt};
    return {true, std::move(version)};
}

std::optional<std::string> tool_version(const CommandContext& context, const std::string& tool) {
    return query_tool_version(context, tool).version;
}

}  // namespace velmarinx
