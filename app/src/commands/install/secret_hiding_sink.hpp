#pragma once

#include <functional>
#include <string>

#include "framework/event_sink.hpp"

namespace velmarinx {

// Passes every event on to `window` with each text of its payload (values and keys, however
// deep) run through `hide` first. A step whose children print what they were given (npm repeats
// its registry address in its errors) sends its events through one, so that no secret among
// those arguments reaches the page.
class SecretHidingSink final : public EventSink {
  public:
    SecretHidingSink(EventSink& window, std::function<std::string(std::string)> hide)
        : window_(window), hide_(std::move(hide)) {}

    void emit(std::string_view event, const Json& payload) override;

  private:
    Json hidden(const Json& value) const;

    EventSink& window_;
    std::function<std::string(std::string)> hide_;
};

}  // namespace velmarinx
