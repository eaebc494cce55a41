#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmarinx {

// Addresses that carry a secret in their fragment, as the gateway's dashboard address carries its
// access token after "#token=".

// Whether the fragment of `url` carries a token ("token=" after the first "#").
bool fragment_carries_token(std::string_view url);

// The port of an http:// or https:// address (scheme in any case) whose host is a loopback
// address (see may_be_loopback_host), the scheme's default when none is written; none for any other
// address. The host is read as a browser reads it: the authority ends at the first "/", "\",
// "?" or "#", and whatever stands before its last "@" is user information.
std::optional<std::uint16_t> loopback_port_of(std::string_view url);

// `url` up to, and not including, its first "#".
std::string without_fragment(std::string_view url);

}  // namespace velmarinx
