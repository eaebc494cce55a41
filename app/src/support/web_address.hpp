#pragma once

#include <string_view>

namespace velmarinx {

// Whether `address` is an absolute http or https address with a host: "http" or "https" in any
// ASCII case (schemes are caseless, and a browser or npm reads "HTTPS://" as https), then "://",
// then at least one character before any "/", "?" or "#". Nothing else is judged: what may follow
// (white space, control characters) is for each caller to refuse as its use requires.
bool is_http_address(std::string_view address);

}  // namespace velmarinx
