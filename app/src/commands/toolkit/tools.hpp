#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/browser_open.hpp"  // open_in_browser, which every room uses
#include "app/context.hpp"
#include "platform/process.hpp"
#include "support/result.hpp"

namespace velmarinx {

// A child for a tool by its bare name ("npm", "node", "git", "velmarin"), started as the
// platform starts tools (PlatformProfile::tool_child; found on the child's PATH at start, no
// shell), PATH = augmented_path, streams not set. Add the tool's arguments with .arg(); each
// reaches the tool unchanged as one argument. Nothing is started and nothing can fail here.
ChildCommand bare_tool_command(const CommandContext& context, const std::string& tool);

// The full path of `name` on augmented_path (an executable regular file), or
// "{name} is not installed or not in PATH".
Result<std::filesystem::path> find_tool(const CommandContext& context, const std::string& name);

// A child for a tool looked up as find_tool does: the found path, else the bare name (which then
// fails with "program not found" at start unless the child's PATH has it), started as the
// platform starts tools. PATH = augmented_path (computed again), streams not set. Never fails
// itself.
ChildCommand tool_command(const CommandContext& context, const std::string& name);

// Velmarin's data folder: <home>/.velmarin (not created or checked), or
// "Cannot determine home directory".
Result<std::filesystem::path> velmarin_home_dir(const CommandContext& context);

}  // namespace velmarinx
