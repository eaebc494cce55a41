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

// Copies `source` into `target`, created anew as `create_fresh_file` does (whatever stood at the
// name is taken away, never written through). The system's error text when that fails; a target
// that failed half-way is removed.
Result<void> copy_to_fresh_file(const std::filesystem::path& source, const std::filesystem::path& target);

// The whole content of `file` as bytes; none when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace velmarinx
