#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "support/json.hpp"

namespace velmarinx {

// Limits on one message of the page, checked before it is parsed. The JSON library parses, dumps
// and compares values recursively on the main thread, so a message nested 100,000 deep would
// overflow its stack and end the program; one huge message would stall the window while it is
// parsed. Our commands take flat objects of texts (a message is three levels deep at most) and
// their largest argument is a list of log lines, so both limits are far above any honest call:
// 64 levels cost a few KiB of stack, and 8 MiB of text is eight times a payload the bridge was
// measured to echo in 80 ms.
inline constexpr std::size_t kMaxBridgeMessageDepth = 64;
inline constexpr std::size_t kMaxBridgeMessageBytes = 8 * 1024 * 1024;

// The answers to a message past those limits.
inline constexpr std::string_view kBridgeMessageTooLarge = "command message too large";
inline constexpr std::string_view kBridgeMessageTooDeep = "command message nested too deeply";

// One call as the page's bridge script posts it: {"cmd": NAME, "args": VALUE, "key": SECRET}.
struct BridgeCall {
    std::string name;
    Json args = Json::object();
    // The channel's per-run secret as the caller sent it; empty when it sent none.
    std::string key;
};

// The call, or why the message is not one. A message past the limits above is refused before
// it is parsed.
std::variant<BridgeCall, std::string> parse_bridge_call(std::string_view message);

// What the page's script receives as the answer of a call: {"value": ...} or {"error": TEXT}.
// The bridge script resolves with the value or rejects with the text itself.
std::string value_envelope(std::string_view json_text);
std::string error_envelope(std::string_view error_text);

// The JSON text of an event message for a page callback: {event, id, payload}.
std::string event_message(std::string_view event, std::uint64_t listener_id, std::string_view payload_json);

}  // namespace velmarinx
