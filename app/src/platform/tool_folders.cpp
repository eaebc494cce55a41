#include "platform/tool_folders.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

// An unsigned 64-bit decimal: an optional "+", then one or more digits, below 2^64.
std::optional<std::uint64_t> read_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<VersionTriple> version_of_component(std::string_view component) {
    if (!component.empty() && component.front() == 'v') component.remove_prefix(1);
    auto pieces = split(component, '.');
    if (pieces.size() < 2) return std::nullopt;
    auto major = read_number(pieces[0]);
    auto minor = read_number(pieces[1]);
    if (!major || !minor) return std::nullopt;
    std::uint64_t patch = pieces.size() > 2 ? read_number(pieces[2]).value_or(0) : 0;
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
        if (ec) break;
        std::filesystem::path installation = it->path() / "installation";
        std::error_code exists_ec;
        if (!std::filesystem::exists(installation, exists_ec)) continue;
        VersionTriple version = version_from_path(it->path());
        if (version == VersionTriple{}) continue;
        if (!best || version > best->first) best.emplace(version, installation);
    }
    if (best) candidates.push_back(best->second / "bin");
}

}  // namespace velmarinx
