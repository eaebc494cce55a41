#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmarinx {

// Creates `file` or empties it when it exists, and writes all of `content`. Returns the system's
// error text when that fails (a file that failed half-way is left as it is).
std::optional<std::string> write_whole_file(const std::filesystem::path& file, std::string_view content);

}  // namespace velmarinx
