#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/context.hpp"

namespace velmarinx {

// The search path for the tools the program runs: the existing ones of the platform's
// well-known Node.js, npm, version-manager and Git folders (PlatformProfile::tool_folders), in
// their fixed order, then the current PATH (also when that is empty), joined with the platform's
// list separator. Recomputed on every call; never fails.
std::string augmented_path(const CommandContext& context);

// Where this program installs portable tools: <data>/Programs; none without a data folder.
std::optional<std::filesystem::path> portable_programs_dir(const CommandContext& context);

// The candidates that exist (links followed; a file counts too), in order, as text.
std::vector<std::string> existing_dirs(const std::vector<std::filesystem::path>& candidates);

}  // namespace velmarinx
