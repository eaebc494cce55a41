#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "app/context.hpp"
#include "support/result.hpp"

namespace velmarinx {

// Velmarin's configuration file as this program reads it: a few KiB of JSON a few levels deep. A
// file far past these limits is no configuration, and reading or copying it would cost the memory
// or the stack.
inline constexpr std::size_t kConfigFileMaxBytes = 1024 * 1024;
inline constexpr std::size_t kConfigNestingLimit = 64;

// The bytes of the configuration file at `file`: none when nothing is there; the reason, as
// "Failed to read velmarin.json: ...", when it is anything but a regular file (a named pipe, which
// is never waited on, a device, a folder), is larger than 1 MiB, or cannot be read.
Result<std::optional<std::string>> read_config_file(const std::filesystem::path& file);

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
