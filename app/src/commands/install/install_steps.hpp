#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "app/context.hpp"
#include "commands/install/install_events.hpp"
#include "framework/event_sink.hpp"

namespace velmarinx {

// The base of an install's steps: what they report to the screen of `stage` (its progress bar
// and its log), and their pauses, at the context's time scale so that tests run them quickly.
class InstallSteps {
  protected:
    InstallSteps(const CommandContext& context, EventSink& window, std::string_view stage)
        : context_(context), window_(window), stage_(stage) {}

    void progress(std::uint32_t percent, std::string_view message) {
        emit_progress(window_, stage_, percent, message);
    }
    void log(std::string_view line) { emit_log(window_, stage_, line); }
    void pause(std::chrono::milliseconds duration) {
        context_.clock->sleep_for(context_.limits.paused(duration));
    }

    const CommandContext& context_;
    EventSink& window_;
    std::string_view stage_;
};

}  // namespace velmarinx
