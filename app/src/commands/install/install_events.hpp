#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/event_sink.hpp"

namespace velmarinx {

// The event-name prefixes of the two install screens.
inline constexpr std::string_view kNodeInstallStage = "node-install";
inline constexpr std::string_view kVelmarinInstallStage = "velmarin-install";

// Sends "{stage}-progress" with {"message", "percent"}; an event that cannot be delivered is lost.
void emit_progress(EventSink& window, std::string_view stage, std::uint32_t percent,
                   std::string_view message);

// Sends "{stage}-log" with the line, its terminal colour and cursor sequences removed.
void emit_log(EventSink& window, std::string_view stage, std::string_view line);

// The line without ESC characters and without the CSI sequences they start ("ESC [" up to and
// including the first ASCII letter). Other text, control characters included, stays.
std::string strip_terminal_sequences(std::string_view line);

}  // namespace velmarinx
