/*
 * Builds and reads the texts passed between the host and its page. An incoming message is split
 * into a number and a call, and the number returns at the front of the reply envelope so the page
 * can match the two. Events, the request filter and response headers are built by plain joining,
 * so JSON handed in must already be valid.
 */
#include "framework/webview2_wire.hpp"

namespace velmarinx {
namespace {

// Splices `members` ("\"name\":value...") in front of the members of a JSON object text. Built
// by appending: GCC 12 at -O3 takes a concatenation here for overlapping copies.
std::string with_leading_members(std::string_view members, std::string_view object_text) {
    std::string text;
    text.reserve(members.size() + object_text.size() + 1);
    text.push_back('{');
    text.append(members);
    // "{}" has no members and so needs no comma. The object's own opening brace is dropped and its
    // closing one kept: "reply":7 with {"value":1} gives {"reply":7,"value":1}.
    if (object_text.size() > 2) text.push_back(',');
    if (!object_text.empty()) text.append(object_text.substr(1));
    return text;
}

}  // namespace

std::optional<NumberedCall> parse_numbered_call(std::string_view message) {
    const std::size_t colon = message.find(':');
    // The colon's index equals the count of digits before it, so this refuses an empty number and
    // one over 15 digits, which also keeps the sum below from overflowing.
    if (colon == 0 || colon == std::string_view::npos || colon > kMaxCallNumberDigits) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : message.substr(0, colon)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Only the first colon splits; those inside the call's JSON stay with it.
    return NumberedCall{number, parse_bridge_call(message.substr(colon + 1))};
}

std::string reply_message(std::uint64_t number, std::string_view envelope) {
    std::string member = "\"reply\":";
    member.append(std::to_string(number));
    return with_leading_members(member, envelope);
}

std::string callback_message(std::uint64_t handler, std::string_view event_message_json) {
    std::string text = "{\"callback\":";
    text.append(std::to_string(handler));
    text.append(",\"message\":");
    text.append(event_message_json);
    text.push_back('}');
    return text;
}

std::string app_request_filter(std::string_view app_origin) {
    return std::string(app_origin) + "/*";
}

std::string response_headers(const ServedAsset& served) {
    std::string headers = "Content-Type: " + served.content_type;
    if (served.security_policy) headers += "\r\nContent-Security-Policy: " + *served.security_policy;
    return headers;
}

}  // namespace velmarinx
