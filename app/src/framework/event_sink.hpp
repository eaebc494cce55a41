#pragma once

#include <string_view>

#include "support/json.hpp"

namespace velmarinx {

// Where a command's events go: the window delivers them to the page, the invoke harness prints
// them, tests record them. emit() may be called from any thread; an event that cannot be
// delivered is dropped.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

// For calls that have no window to send events to.
class NullEventSink final : public EventSink {
  public:
    void emit(std::string_view, const Json&) override {}
};

}  // namespace velmarinx
