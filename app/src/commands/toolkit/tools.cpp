/*
 * Builds child commands for external tools and locates their programs, both against the augmented
 * search path. That path is computed anew at each use, so a changed PATH is seen without any
 * reset.
 */
#include "commands/toolkit/tools.hpp"

#include "commands/toolkit/augmented_path.hpp"
#include "platform/executable_search.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {

ChildCommand bare_tool_command(const CommandContext& context, const std::string& tool) {
    ChildCommand command = context.os.profile->tool_child(tool);
    command.env("PATH", augmented_path(context));
    return command;
}

Result<std::filesystem::path> find_tool(const CommandContext& context, const std::string& name) {
    // A hit in a relative PATH entry comes back relative; making it absolute keeps it valid for a
    // child started in another folder.
    if (auto found = find_executable(name, augmented_path(context))) return std::filesystem::absolute(*found);
    return Failure{name + " is not installed or not in PATH"};
}

ChildCommand tool_command(const CommandContext& context, const std::string& name) {
    auto found = find_tool(context, name);
    // A failed lookup is dropped here, so it surfaces only when the child is started.
    ChildCommand command = context.os.profile->tool_child(found.ok() ? utf8_from_path(found.value()) : name);
    command.env("PATH", augmented_path(context));
    return command;
}

Result<std::filesystem::path> velmarin_home_dir(const CommandContext& context) {
    auto home = context.os.folders->home();
    if (!home) return Failure{"Cannot determine home directory"};
    return *home / ".velmarin";
}

}  // namespace velmarinx
