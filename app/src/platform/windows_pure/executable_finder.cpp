/*
 * Turns a program name into the path of an existing file by trying candidate spellings in order
 * until the file test accepts one. The extension list is parsed first; the name is then joined to
 * "." or to each PATH folder in turn, and every joined base goes through the same trial of
 * extensions. What exists is decided by the caller's test alone.
 */
#include "platform/windows_pure/executable_finder.hpp"

#include <vector>

#include "support/text.hpp"

namespace velmarinx::windows {
namespace {

// A name that starts at a root or with a drive stands for itself, whatever it is joined to.
bool names_own_location(std::string_view name) {
    if (!name.empty() && (name.front() == '\\' || name.front() == '/')) return true;
    // "C:tool.exe" counts too, although no separator follows the drive.
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string join_folder(std::string_view folder, std::string_view name) {
    if (names_own_location(name)) return std::string(name);
    std::string path(folder);
    // "C:\bin" gains a separator, while "C:\" keeps the one it has.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + std::string(name);
}

std::optional<std::string> try_in(const std::string& base, bool try_bare,
                                  const std::vector<std::string>& extensions, const FileTest& is_file) {
    if (try_bare && is_file(base)) return base;
    for (const auto& extension : extensions) {
        if (is_file(base + extension)) return base + extension;
    }
    return std::nullopt;
}

std::vector<std::string> pathext_extensions(std::string_view pathext) {
    std::vector<std::string> extensions;
    for (auto& extension : split(pathext, ';')) {
        if (!extension.empty() && extension.front() == '.') extensions.push_back(std::move(extension));
    }
    return extensions;
}

}  // namespace

std::optional<std::string> find_executable(std::string_view name, std::string_view path_text,
                                           std::string_view pathext, const FileTest& is_file) {
    if (name.empty()) return std::nullopt;
    std::vector<std::string> extensions = pathext_extensions(pathext);
    if (extensions.empty()) extensions = pathext_extensions(kDefaultPathext);
    if (name.find_first_of("\\/") != std::string_view::npos) {
        return try_in(join_folder(".", name), true, extensions, is_file);
    }
    // A dot anywhere counts, so "tool.v2" is tried bare first and then as "tool.v2.COM" and so on.
    bool has_extension = name.find('.') != std::string_view::npos;
    for (const auto& folder : split(path_text, ';')) {
        if (folder.empty()) continue;
        if (auto found = try_in(join_folder(folder, name), has_extension, extensions, is_file)) return found;
    }
    return std::nullopt;
}

}  // namespace velmarinx::windows
