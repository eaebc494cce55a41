#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "framework/event_sink.hpp"

namespace velmarinx {

// The calling window as command bodies see it: events may come from any thread; they are turned
// into text at once and cross to the window's thread through `Queue` (each backend's one road
// to it, shared with the replies, so their order is kept), where `Window::deliver` hands them to
// the page. The window outlives every command.
template <class Queue, class Window>
class QueuedWindowEvents final : public EventSink {
  public:
    QueuedWindowEvents(std::shared_ptr<Queue> queue, Window& window)
        : queue_(std::move(queue)), window_(window) {}

    void emit(std::string_view event, const Json& payload) override {
        std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
        queue_->post([&window = window_, name = std::string(event), text = std::move(text)] {
            window.deliver(name, text);
        });
    }

  private:
    std::shared_ptr<Queue> queue_;
    Window& window_;
};

}  // namespace velmarinx
