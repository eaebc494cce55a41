#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/event_sink.hpp"
#include "support/json.hpp"

namespace velmarinx {

// The other end of one call. The transport (window bridge, invoke harness, a test) turns the
// answer into a resolved or rejected promise, a printed line, a recorded value.
class ReplyChannel {
  public:
    virtual ~ReplyChannel() = default;
    // The call succeeds with this JSON text.
    virtual void succeed(std::string json_text) = 0;
    // The call fails with this error text (sent to the page as a JSON string).
    virtual void fail(std::string error_text) = 0;
};

// The channel also admits a raw byte payload, which no command of ours accepts.
using RawPayload = std::vector<std::uint8_t>;
using CommandPayload = std::variant<Json, RawPayload>;

// One call of one of our own commands, owned by the task that serves it.
struct CommandRequest {
    std::string name;
    CommandPayload payload = Json::object();
    // The calling window: install events of this call go through it.
    std::shared_ptr<EventSink> window = std::make_shared<NullEventSink>();
    std::shared_ptr<ReplyChannel> reply;
};

}  // namespace velmarinx
