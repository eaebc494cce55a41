#pragma once

#include <optional>
#include <string>

#include "app/context.hpp"

namespace velmarinx {

// The bytes of velmarin.json in Velmarin's data folder, read anew at every call; none when there
// is no profile folder, and for anything that is no readable regular file of a configuration's
// size: such a file counts as unreadable.
std::optional<std::string> velmarin_config_bytes(const CommandContext& context);

// The gateway's access token in Velmarin's configuration text: the string at "gateway", "auth",
// "token" when the text is one JSON value (only JSON whitespace around it, valid UTF-8); none for
// anything else, no text included.
std::optional<std::string> gateway_token_in(const std::optional<std::string>& config_text);

// The token of velmarin.json in Velmarin's data folder, read anew at every call; none when there
// is no file, no token or no profile folder. A secret: it must not reach a log or an error text.
std::optional<std::string> gateway_token(const CommandContext& context);

}  // namespace velmarinx
