#include <windows.h>

#include "platform/environment.hpp"
#include "platform/executable_search.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows_pure/executable_finder.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {

// Windows has no execute permission bit: a regular file is a program when its name says so.
bool is_executable_file(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view path_text) {
    auto found = windows::find_executable(
        name, path_text, process_environment()->get("PATHEXT").value_or(""),
        [](const std::string& candidate) { return is_executable_file(path_from_utf8(candidate)); });
    if (!found) return std::nullopt;
    return path_from_utf8(*found);
}

}  // namespace velmarinx
