/*
 * Turns the page's message text into a BridgeCall or a reason for refusing it, and builds the JSON
 * texts that go back. Size and depth are tested before the parser runs, and malformed JSON comes
 * back as a text, not an exception. value_envelope and event_message paste in JSON that is already
 * text, so their callers must pass one complete value.
 */
#include "framework/bridge_message.hpp"

namespace velmarinx {

std::variant<BridgeCall, std::string> parse_bridge_call(std::string_view message) {
    if (message.size() > kMaxBridgeMessageBytes) return std::string(kBridgeMessageTooLarge);
    if (json_nests_deeper_than(message, kMaxBridgeMessageDepth)) return std::string(kBridgeMessageTooDeep);
    Json doc = Json::parse(message, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::string("malformed command message");
    auto cmd = doc.find("cmd");
    if (cmd == doc.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
        return std::string("command message without a command name");
    BridgeCall call{cmd->get<std::string>(), Json::object(), {}};
    // Missing and null args both leave the empty object in place. Other kinds of value pass
    // through, so a command must test for an object itself.
    if (auto args = doc.find("args"); args != doc.end() && !args->is_null()) call.args = std::move(*args);
    if (auto key = doc.find("key"); key != doc.end() && key->is_string()) call.key = key->get<std::string>();
    return call;
}

std::string value_envelope(std::string_view json_text) {
    return "{\"value\":" + std::string(json_text) + "}";
}

std::string error_envelope(std::string_view error_text) {
    Json envelope = Json::object();
    envelope["error"] = std::string(error_text);
    // The replace handler substitutes bytes that are not valid UTF-8, on which dump would
    // otherwise throw.
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string event_message(std::string_view event, std::uint64_t listener_id, std::string_view payload_json) {
    Json head = Json::object();
    head["event"] = std::string(event);
    head["id"] = listener_id;
    std::string text = head.dump(-1, ' ', false, Json::error_handler_t::replace);
    // {"event":"tick","id":3} loses its brace here and ends as
    // {"event":"tick","id":3,"payload":5}.
    text.pop_back();  // splice the payload's own text in as the last member
    return text + ",\"payload\":" + std::string(payload_json) + "}";
}

}  // namespace velmarinx
