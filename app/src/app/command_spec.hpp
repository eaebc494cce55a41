#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "app/command_args.hpp"
#include "app/context.hpp"
#include "framework/event_sink.hpp"
#include "framework/outcome.hpp"

namespace velmarinx {

// What a command body receives: its context, the arguments its task read, and the calling
// window, through which an install sends its progress and log events.
struct CommandCall {
    const CommandContext& context;
    const CommandArgs& args;
    EventSink& window;
};

using CommandBody = std::function<Outcome(const CommandCall&)>;

struct CommandSpec {
    std::string_view name;
    std::vector<ArgSpec> args;  // in reading order
    CommandBody body;
};

// Command names are matched only within these lengths.
inline constexpr std::size_t kMinCommandNameLength = 8;
inline constexpr std::size_t kMaxCommandNameLength = 24;

// The row whose name equals `name` byte for byte, or nullptr.
const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

}  // namespace velmarinx
