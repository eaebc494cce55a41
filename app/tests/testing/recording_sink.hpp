/*
 * Appends each event's name and payload to a list under a mutex, so events may arrive from several
 * threads while a test reads a copy of the list.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/event_sink.hpp"

namespace velmarinx::testing {

// Keeps every event a command sends, in order.
class RecordingSink final : public EventSink {
  public:
    void emit(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        // The name is copied because the view's characters may not outlive the call.
        events_.emplace_back(std::string(event), payload);
    }
    std::vector<std::pair<std::string, Json>> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace velmarinx::testing
