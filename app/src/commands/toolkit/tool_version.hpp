#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Whether `tool --version` runs (starts and exits with 0), and what it printed, trimmed; no
// version when it does not run or printed nothing.
struct ToolVersion {
    bool available = false;
    std::optional<std::string> version;
};

// Runs `tool --version` on the augmented search path (computed afresh), for at most 30 seconds
// times the time scale. Past that, and as soon as the tool has ended, its whole process group is
// killed; at most 64 KiB of each output is kept.
ToolVersion query_tool_version(const CommandContext& context, std::string_view tool);

// Runs the program at the full path `program` with --version, bounded as query_tool_version is
// (its PATH the augmented one, for a program that looks for others): the trimmed version it
// printed, or why there is none (the start failure's cause, its exit status, "no version printed").
Result<std::string> program_version(const CommandContext& context, const std::filesystem::path& program);

// Its version alone: the trimmed output when the tool runs and printed something, none otherwise.
std::optional<std::string> tool_version(const CommandContext& context, const std::string& tool);

}  // namespace velmarinx
