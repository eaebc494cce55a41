#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/asset_serving.hpp"
#include "framework/bridge_message.hpp"
#include "framework/page_policy.hpp"

namespace velmarinx {

// What the WebView2 host and its page exchange, as text. Web messages carry no answer of their
// own, so the page's bridge (framework/page_scripts.hpp) numbers each call, and the host names
// that number in the call's answer.

// One call as the page posts it: "NUMBER:" and the bridge's call message.
struct NumberedCall {
    std::uint64_t number;
    // The call, or why the message is not one (answered as the call's error).
    std::variant<BridgeCall, std::string> call;
};

// The call's number holds at most this many digits, so it stays exact as a number in the page.
inline constexpr std::size_t kMaxCallNumberDigits = 15;

// None when the message does not begin with a call number: there is no one to answer.
std::optional<NumberedCall> parse_numbered_call(std::string_view message);

// The answer to call `number`, from its envelope (framework/bridge_message.hpp):
// {"reply":NUMBER,"value":...} or {"reply":NUMBER,"error":TEXT}.
std::string reply_message(std::uint64_t number, std::string_view envelope);

// One event for the page callback `handler`: {"callback":HANDLER,"message":EVENT_MESSAGE}.
std::string callback_message(std::uint64_t handler, std::string_view event_message_json);

// The requests the host answers from the embedded files: every address of the app origin.
std::string app_request_filter(std::string_view app_origin = kAppOrigin);

// The header block of a served file, lines separated by CR LF: its content type and, on pages,
// the page policy.
std::string response_headers(const ServedAsset& served);

}  // namespace velmarinx
