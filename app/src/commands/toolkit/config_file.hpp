#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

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

}  // namespace velmarinx
