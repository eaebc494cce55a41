#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmarinx {

// Pieces of absolute http(s) addresses, for following a redirect by hand.

// "scheme://host:port" of an absolute address, scheme and host in lower case and the scheme's
// default port written out, so that two addresses of one origin compare equal. None when the
// address has no scheme and host.
std::optional<std::string> origin_of(std::string_view url);

// The address a Location header names, read against the address that answered: absolute,
// scheme-relative ("//host/..."), absolute-path, query-only or path-relative. None when `base`
// is not an absolute address or `location` is empty.
std::optional<std::string> redirect_target(std::string_view base, std::string_view location);

// The scheme of an absolute address in lower case, or empty.
std::string scheme_of(std::string_view url);

}  // namespace velmarinx
