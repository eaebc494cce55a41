#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "support/json.hpp"

namespace velmarinx {

// One call as the page's bridge script posts it: {"cmd": NAME, "args": VALUE}.
struct BridgeCall {
    std::string name;
    Json args = Json::object();
};

// The call, or why the message is not one.
std::variant<BridgeCall, std::string> parse_bridge_call(std::string_view message);

// What the page's script receives as the answer of a call: {"value": ...} or {"error": TEXT}.
// The bridge script resolves with the value or rejects with the text itself.
std::string value_envelope(std::string_view json_text);
std::string error_envelope(std::string_view error_text);

// The JSON text of an event message for a page callback: {event, id, payload}.
std::string event_message(std::string_view event, std::uint64_t listener_id, std::string_view payload_json);

}  // namespace velmarinx
