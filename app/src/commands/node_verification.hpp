#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/command_table.hpp"
#include "app/context.hpp"
#include "app/event_sink.hpp"
#include "app/outcome.hpp"

namespace velmarinx {

// Whether `tool --version` runs (starts and exits with 0), and what it printed, trimmed; no
// version when it does not run or printed nothing.
struct ToolVersion {
    bool available = false;
    std::optional<std::string> version;
};

// Runs `tool --version` on the augmented search path, without a time limit.
ToolVersion query_tool_version(const CommandContext& context, std::string_view tool);

// After an install: up to five rounds of PATH refresh and node/npm checks, two seconds apart,
// logged on `stage`. Answers null once both run, else the final error text.
Outcome verify_node_after_install(const CommandContext& context, EventSink& window, std::string_view stage);

// verify_node_npm: the PATH refreshed, then node's and npm's versions. Never fails.
Outcome verify_node_npm(const CommandCall& call);

}  // namespace velmarinx
