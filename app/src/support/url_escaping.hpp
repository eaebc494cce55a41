#pragma once

#include <string>
#include <string_view>

namespace velmarinx {

// `url` as it may be handed to another program: each byte that a web address may not hold as
// it is (control characters, space, DEL, and " < > \ ^ ` { | }) percent-encoded, and so is a "%"
// that does not begin a "%XX" escape; everything else (escapes already there, characters beyond
// ASCII) kept. Before the query of an http, https, ws, wss, ftp or file address a "\" becomes
// "/", which is how a browser reads it there: the address still leads to the same host. A
// handler registered as `"browser.exe" "%1"` then receives it as one argument: nothing in it
// ends the quotes or the word or escapes the closing quote, and a "%" that begins no escape, as in
// "%USERNAME%", does not reach the shell to be replaced by a variable's value.
std::string escape_outside_url_characters(std::string_view url);

}  // namespace velmarinx
