/*
 * Reads version numbers out of folder names and uses them to choose one installation from a
 * directory listing. Each entry's path is turned into a triple, the triples are compared, and the
 * winner's folder joins the caller's list after the candidates already there.
 */
#include "platform/tool_folders.hpp"

#include <optional>
#include <string_view>
#include <system_error>

#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

// Needs at least two numeric pieces: "v22.11.0" gives {22, 11, 0}, while "22" has one piece and
// gives none.
std::optional<VersionTriple> version_of_component(std::string_view component) {
    if (!component.empty() && component.front() == 'v') component.remove_prefix(1);
    auto pieces = split(component, '.');
    if (pieces.size() < 2) return std::nullopt;
    auto major = read_unsigned_decimal(pieces[0]);
    auto minor = read_unsigned_decimal(pieces[1]);
    if (!major || !minor) return std::nullopt;
    std::uint64_t patch = pieces.size() > 2 ? read_unsigned_decimal(pieces[2]).value_or(0) : 0;
    return VersionTriple{*major, *minor, patch};
}

}  // namespace

VersionTriple version_from_path(const std::filesystem::path& path) {
    for (const auto& component : path) {
        if (auto version = version_of_component(utf8_from_path(component))) return *version;
    }
    return {};
}

void newest_fnm_node(std::vector<std::filesystem::path>& candidates, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return;
    std::optional<std::pair<VersionTriple, std::filesystem::path>> best;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // A listing that fails part-way cannot be read on: the library's iterator ends at a read
        // error, and the entries seen before it still count.
        if (ec) break;
        std::filesystem::path installation = it->path() / "installation";
        std::error_code exists_ec;
        if (!std::filesystem::exists(installation, exists_ec)) continue;
        VersionTriple version = version_from_path(it->path());
        if (version == VersionTriple{}) continue;
        // Compared as numbers, so 22.11.0 beats 22.9.0, which text order would reverse.
        if (!best || version > best->first) best.emplace(version, installation);
    }
    if (best) candidates.push_back(best->second / "bin");
}

}  // namespace velmarinx
