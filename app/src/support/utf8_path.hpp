#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmarinx {

// Every path the program builds from text, and every path it writes back as text, goes through
// these two: our text is UTF-8 everywhere, while a path made from a plain std::string is read in
// the system's narrow code page on Windows (a Chinese user folder would not survive the trip).

// The path that the UTF-8 `text` names.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text; bytes that are not UTF-8 (possible on Linux) are replaced by U+FFFD.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace velmarinx
