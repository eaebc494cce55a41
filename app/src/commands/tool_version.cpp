#include "commands/tool_version.hpp"

#include "commands/toolkit/tools.hpp"
#include "platform/process.hpp"
#include "support/text.hpp"

namespace velmarinx {

std::optional<std::string> tool_version(const CommandContext& context, const std::string& tool) {
    try {
        RunResult run =
            run_and_capture(shell_command(context, tool).arg("--version"), *context.os.environment);
        if (!run.success()) return std::nullopt;
        std::string version = trim_unicode(run.out_text());
        if (version.empty()) return std::nullopt;
        return version;
    } catch (const ProcessError&) {
        return std::nullopt;  // a tool that cannot be started counts as missing
    }
}

}  // namespace velmarinx
