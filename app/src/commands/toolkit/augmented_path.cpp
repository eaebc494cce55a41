#include "commands/toolkit/augmented_path.hpp"

#include <charconv>
#include <system_error>

#include "commands/toolkit/npm_prefix.hpp"
#include "support/text.hpp"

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

std::optional<std::string> set_variable(const Environment& environment, const char* name) {
    auto value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

VersionTriple version_from_path(const std::filesystem::path& path) {
    for (const auto& component : path) {
        if (auto version = version_of_component(lossy_utf8(component.string()))) return *version;
    }
    return {};
}

std::vector<std::string> existing_dirs(const std::vector<std::filesystem::path>& candidates) {
    std::vector<std::string> existing;
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) existing.push_back(lossy_utf8(candidate.string()));
    }
    return existing;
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

std::optional<std::filesystem::path> portable_programs_dir(const CommandContext& context) {
    auto data = context.os.folders->data_dir();
    if (!data) return std::nullopt;
    return *data / "Programs";
}

std::string augmented_path(const CommandContext& context) {
    const Environment& environment = *context.os.environment;
    std::string current = environment.path();
    if (!is_valid_utf8(current)) current.clear();
    auto home = context.os.folders->home();
    auto data = context.os.folders->data_dir();

    std::vector<std::filesystem::path> candidates{"/usr/local/bin"};
    if (auto prefix = npm_global_prefix(context))
        candidates.push_back(std::filesystem::path(*prefix) / "bin");
    if (auto nvm_bin = set_variable(environment, "NVM_BIN")) candidates.emplace_back(*nvm_bin);
    if (auto nvm_dir = set_variable(environment, "NVM_DIR"))
        candidates.push_back(std::filesystem::path(*nvm_dir) / "current" / "bin");
    if (data) newest_fnm_node(candidates, *data / "fnm" / "node-versions");
    if (auto fnm_dir = set_variable(environment, "FNM_DIR"))
        newest_fnm_node(candidates, std::filesystem::path(*fnm_dir) / "node-versions");
    // Without a home folder these would be relative, that is: whatever the current folder holds.
    if (home) candidates.push_back(*home / ".volta" / "bin");
    if (data) {
        candidates.push_back(*data / "Programs" / "MinGit" / "cmd");
        candidates.push_back(*data / "Programs" / "nodejs" / "bin");
    }

    std::vector<std::string> elements = existing_dirs(candidates);
    elements.push_back(current);
    return join(elements, ":");
}

}  // namespace velmarinx
