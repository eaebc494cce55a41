#include "platform/npm_folders.hpp"

#include "support/text.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

// Only the variable itself counts (no fallback to another folder): set, valid text, not empty,
// and absolute, since a relative one would name a folder below wherever the program runs.
std::optional<std::filesystem::path> usable_folder(const Environment& environment, const char* name) {
    auto value = environment.get(name);
    if (!value || value->empty() || !is_valid_utf8(*value)) return std::nullopt;
    std::filesystem::path folder = path_from_utf8(*value);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

}  // namespace

NpmUserFolders npm_user_folders(const Environment& environment, const KnownFolders&) {
    NpmUserFolders npm;
    if (auto roaming = usable_folder(environment, "APPDATA")) npm.global_commands = *roaming / L"npm";
    if (auto local = usable_folder(environment, "LOCALAPPDATA")) npm.cache = *local / L"npm-cache";
    return npm;
}

}  // namespace velmarinx
