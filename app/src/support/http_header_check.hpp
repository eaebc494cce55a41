#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/http_client.hpp"

namespace velmarinx {

// Header lines are written as given, so a name or value that could end the line early is refused
// before anything goes out: the reason, or none when every header may be sent. The text names the
// header but never shows a value (it may be a key).
std::optional<std::string> refuse_unsafe_headers(const std::vector<HttpHeader>& headers);

}  // namespace velmarinx
