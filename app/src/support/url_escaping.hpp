#pragma once

#include <string>
#include <string_view>

namespace velmarinx {

// `url` as it may be handed to another program: each byte that a web address may not hold as
// it is (control characters, space, DEL, and " < > ^ ` { | }) percent-encoded, everything else
// (escapes already there, characters beyond ASCII) kept. A handler registered as
// `"browser.exe" "%1"` then receives it as one argument: nothing in it ends the quotes or the
// word.
std::string escape_outside_url_characters(std::string_view url);

}  // namespace velmarinx
