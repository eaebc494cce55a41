#pragma once

#include <optional>
#include <string>

#include "app/context.hpp"

namespace velmarinx {

// "TOOL --version" run on the augmented search path (computed afresh) and waited for without a
// time limit: its standard output, invalid bytes replaced and trimmed, when it started, exited
// with 0 and printed something; none otherwise.
std::optional<std::string> tool_version(const CommandContext& context, const std::string& tool);

}  // namespace velmarinx
