#pragma once

#include <string_view>

namespace velmarinx {

// Whether a browser or an HTTP client given this host connects to this machine, the host read as
// a browser reads it (read_host_as_browser): "localhost" and the names under it, an IPv4 address
// in 127.0.0.0/8 or 0.0.0.0, ::1 or :: (with or without brackets), or an IPv4 address of these in
// its mapped IPv6 form ([::ffff:127.0.0.1], [::ffff:7f00:1]); in any of the spellings a browser
// accepts (case, a trailing dot, 2130706433, 0x7f000001, 0177.0.0.1, 127.1). A name that merely
// begins with "127." counts as well. The HTTP clients send requests to these past any proxy.
bool is_loopback_host(std::string_view host);

// is_loopback_host, and also a name whose characters outside ASCII a browser's mapping of
// international names may turn into one of these: for a guard that must ask before a secret
// reaches such a host, and may ask once too often.
bool may_be_loopback_host(std::string_view host);

}  // namespace velmarinx
