#pragma once

#include <string>
#include <string_view>

namespace velmarinx {

// A registry address may carry credentials before its host ("https://user:password@host/"): npm
// takes them from there, and nobody else may see them.

// The address as it may be shown or logged: its whole "user:password@" part as "***@"; an
// address without one is returned unchanged.
std::string registry_address_for_display(std::string_view address);

// `text` with the credentials of `address` blanked out wherever they appear: the whole
// "user:password@" part as "***@", then the password (the user name when there is no password,
// as a token stands there), as written and percent-decoded, as "***" (only from 8 bytes on, as
// shorter ones would match ordinary words). Unchanged when the address carries none.
std::string without_registry_credentials(std::string text, std::string_view address);

}  // namespace velmarinx
