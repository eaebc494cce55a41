#pragma once

#include <string_view>

#include "app/command_spec.hpp"
#include "app/context.hpp"
#include "commands/toolkit/tool_version.hpp"
#include "framework/event_sink.hpp"
#include "framework/outcome.hpp"

namespace velmarinx {

// After an install: up to five rounds of PATH refresh and node/npm checks, two seconds apart,
// logged on `stage`. Answers null once both run, else the final error text.
Outcome verify_node_after_install(const CommandContext& context, EventSink& window, std::string_view stage);

// verify_node_npm: the PATH refreshed, then node's and npm's versions. Never fails.
Outcome verify_node_npm(const CommandCall& call);

}  // namespace velmarinx
