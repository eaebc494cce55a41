#include "commands/toolkit/tools.hpp"

#include "commands/toolkit/augmented_path.hpp"
#include "platform/executable_search.hpp"
#include "support/text.hpp"

namespace velmarinx {

ChildCommand shell_command(const CommandContext& context, const std::string& line) {
    ChildCommand command;
    command.program = line;
    command.env("PATH", augmented_path(context));
    command.creation_flags = kCreateNoWindow;
    return command;
}

Result<std::filesystem::path> find_tool(const CommandContext& context, const std::string& name) {
    if (auto found = find_executable(name, augmented_path(context))) {
        return Result<std::filesystem::path>::success(std::filesystem::absolute(*found));
    }
    return Result<std::filesystem::path>::failure(name + " is not installed or not in PATH");
}

ChildCommand tool_command(const CommandContext& context, const std::string& name) {
    auto found = find_tool(context, name);
    ChildCommand command;
    command.program = found.ok() ? lossy_utf8(found.value().string()) : name;
    command.env("PATH", augmented_path(context));
    command.creation_flags = kCreateNoWindow;
    return command;
}

Result<std::filesystem::path> velmarin_home_dir(const CommandContext& context) {
    auto home = context.os.folders->home();
    if (!home) return Result<std::filesystem::path>::failure("Cannot determine home directory");
    return Result<std::filesystem::path>::success(*home / ".velmarin");
}

std::optional<std::string> open_in_browser(const CommandContext& context, const std::string& url) {
    if (auto cause = context.os.browser->open(url)) return "Failed to open browser: " + *cause;
    return std::nullopt;
}

}  // namespace velmarinx
