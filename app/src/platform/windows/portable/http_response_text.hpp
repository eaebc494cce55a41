#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/http_client.hpp"

namespace velmarinx::windows {

// The status and headers of a response head as the system's HTTP client hands it over in one
// block ("HTTP/1.1 200 OK\r\nName: value\r\n...\r\n\r\n"). Header names and values are trimmed
// of blanks; a continuation line (one that starts with a blank) joins the header before it with
// one space; lines without a colon are dropped. The status is 0 when the first line does not read.
ResponseHead parse_response_head(std::string_view raw);

// The absolute address a redirect's Location leads to from `base` (an absolute http or https
// address): an absolute address as it is, "//host/..." in the base's scheme, "/path" on the
// base's origin, anything else beside the base's last path segment. The fragment of `base` is
// not carried over. None when `base` does not read or the result is not http or https.
std::optional<std::string> resolve_redirect(std::string_view base, std::string_view location);

// Whether the address's scheme is https (compared without regard to case).
bool is_https_address(std::string_view url);

// Whether a host name is this machine's loopback: "localhost", "::1" (with or without
// brackets) or an address in 127.0.0.0/8. Requests to these never go through a proxy.
bool is_loopback_host(std::string_view host);

}  // namespace velmarinx::windows
