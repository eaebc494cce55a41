#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmarinx {

// Creates `file` or empties it when it exists, and writes all of `content`. The system's error
// text when that fails (a file that failed half-way is left as it is).
Result<void> write_whole_file(const std::filesystem::path& file, std::string_view content);

// The whole content of `file` as bytes; none when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace velmarinx
