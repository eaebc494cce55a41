#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velmarinx {

// True for an executable regular file (links followed).
bool is_executable_file(const std::filesystem::path& path);

// Finds `name` as the system would run it with `path_text` as PATH (":"-separated): a name with
// a "/" is taken relative to the current directory; a bare name is tried in each non-empty
// folder in order (empty entries are skipped rather than meaning the current directory). The
// first executable regular file wins. On Windows (";"-separated) a bare name also stands for
// itself with each extension of the program's PATHEXT.
std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view path_text);

}  // namespace velmarinx
