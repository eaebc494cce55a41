/*
 * Resolves a program name as a shell would: a name with a slash is tested as given, any other is
 * tried in the folders of path_text in order, and the first hit wins.
 */
#include "platform/executable_search.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "support/text.hpp"

namespace velmarinx {

bool is_executable_file(const std::filesystem::path& path) {
    // stat follows links, so a link to a program counts; folders can pass X_OK too, hence the
    // S_ISREG test.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view path_text) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        std::filesystem::path candidate(name);
        if (is_executable_file(candidate)) return candidate;
        return std::nullopt;
    }
    for (const auto& folder : split(path_text, ':')) {
        // An empty entry, as in "/bin::/usr/bin", would otherwise search the working folder.
        if (folder.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace velmarinx
