#pragma once

#include <string_view>

namespace velmarinx {

// Whether a host name is this machine's loopback: "localhost", "::1" (with or without
// brackets) or an address in 127.0.0.0/8, compared without regard to case. The HTTP clients send
// requests to these past any proxy.
bool is_loopback_host(std::string_view host);

}  // namespace velmarinx
