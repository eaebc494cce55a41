/*
 * Holds the text work of a connection test and sends nothing itself: it checks the base URL, forms
 * the request's address and body, and reads the status and body that come back. Failures are
 * returned as values, including the JSON library's exception for a model name that is not UTF-8.
 */
#include "commands/config/api_connection.hpp"

#include <string_view>

#include "support/json.hpp"
#include "support/text.hpp"
#include "support/web_address.hpp"

namespace velmarinx {

Result<void> check_base_url(const std::string& base_url) {
    if (!is_http_address(base_url)) return Failure{"the base URL must begin with http:// or https://"};
    if (has_control_character(base_url)) return Failure{"the base URL holds a control character"};
    return {};
}

std::string kept_answer_text(const std::string& body, bool cut) {
    if (!cut) return lossy_utf8(body);
    // The limit is the body's own size, so this drops no more than a character split at the end,
    // which would otherwise show as a replacement mark.
    return lossy_utf8(utf8_head(body, body.size())) + " ... (cut at 64 KiB)";
}

std::string chat_completions_url(const std::string& base_url) {
    const std::size_t end = base_url.find_last_not_of('/');
    return base_url.substr(0, end == std::string::npos ? 0 : end + 1) + "/chat/completions";
}

Result<std::string> chat_test_body(const std::string& model) {
    SortedJson message = {{"content", "Hi"}, {"role", "user"}};
    SortedJson body = {{"max_tokens", 5},
                       {"messages", SortedJson::array({std::move(message)})},
                       {"model", model},
                       {"stream", false}};
    try {
        // The strict handler throws on invalid UTF-8, so the model name is never altered silently.
        return body.dump(-1, ' ', /*ensure_ascii=*/false, SortedJson::error_handler_t::strict);
    } catch (const SortedJson::type_error&) {
        return Failure{"Failed to serialize request body: the model is not valid UTF-8"};
    }
}

Result<std::string> chat_test_reply(int status, const std::string& body_text) {
    // A body that is not JSON gives a value that is no object, so both branches below fall through
    // to their defaults.
    const SortedJson answer = SortedJson::parse(body_text, nullptr, /*allow_exceptions=*/false);
    if (status >= 200 && status <= 299) {
        if (answer.is_object()) {
            auto model = answer.find("model");
            if (model != answer.end() && model->is_string()) return model->get<std::string>();
        }
        return std::string("OK");
    }
    const std::string prefix = "API error (" + std::to_string(status) + "): ";
    if (answer.is_object()) {
        auto error = answer.find("error");
        if (error != answer.end() && error->is_object()) {
            auto message = error->find("message");
            if (message != error->end() && message->is_string())
                return Failure{prefix + message->get<std::string>()};
        }
    }
    // Reached also when "error" is a bare string: status 401 with {"error":"no"} gives API error
    // (401): {"error":"no"}.
    return Failure{prefix + body_text};
}

}  // namespace velmarinx
