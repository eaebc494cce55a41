#pragma once

#include <cstddef>
#include <string>

#include "support/result.hpp"

namespace velmarinx {

// The pieces of one chat-completions test request and the reading of its answer.

// Why the base URL is not sent to, if it is not: it must be an http(s) address with a host (a
// client guesses a scheme for an address without one, plain http, and the key would go in the
// clear) and hold no control character (a NUL would cut it short, a line break split it).
Result<void> check_base_url(const std::string& base_url);

// The base URL without any "/" at its end, then "/chat/completions"; nothing else changes.
std::string chat_completions_url(const std::string& base_url);

// The request body in compact JSON, keys in ascending order: at most five tokens of an answer
// to "Hi" from `model`, not streamed.
Result<std::string> chat_test_body(const std::string& model);

// How much of an answer's body is kept: a provider's answer to five tokens is a few hundred bytes,
// and an endless one must neither fill the memory nor come back as a huge error text.
inline constexpr std::size_t kKeptAnswerBytes = 64 * 1024;

// The kept body as text (invalid bytes replaced); when the body went on past it, cut back to a
// whole character and marked " ... (cut at 64 KiB)".
std::string kept_answer_text(const std::string& body, bool cut);

// What an answer means: for a 2xx status the model that answered ("OK" when the body does not
// name one); for any other the provider's error message, else the whole body, as the failure
// "API error (STATUS): ...".
Result<std::string> chat_test_reply(int status, const std::string& body_text);

}  // namespace velmarinx
