#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmarinx::windows {

// The absolute address a redirect's Location leads to from `base` (an absolute http or https
// address): an absolute address as it is, "//host/..." in the base's scheme, "/path" on the
// base's origin, anything else beside the base's last path segment. The fragment of `base` is
// not carried over. None when `base` does not read or the result is not http or https.
std::optional<std::string> resolve_redirect(std::string_view base, std::string_view location);

// Whether the address's scheme is https (compared without regard to case).
bool is_https_address(std::string_view url);

}  // namespace velmarinx::windows
