/*
 * Finds files shipped in the program's resources folder, among them the Node.js archive, and
 * builds the address to download that archive from a mirror instead.
 */
#include "commands/install/node_release.hpp"

#include <system_error>

#include "support/utf8_path.hpp"

namespace velmarinx {

std::optional<std::filesystem::path> shipped_resource_path(const ApplicationHandle& app,
                                                           std::string_view folder, std::string_view file) {
    // With an empty base the joined path would be relative and be looked up in whatever folder the
    // program runs in.
    if (app.resources_dir.empty()) return std::nullopt;
    std::filesystem::path candidate = app.resources_dir / "resources" / path_from_utf8(folder) / path_from_utf8(file);
    std::error_code error;
    if (!std::filesystem::exists(candidate, error) || error) return std::nullopt;
    return candidate;
}

std::optional<std::filesystem::path> shipped_node_archive(const ApplicationHandle& app,
                                                          const NodeDistribution& distribution) {
    return shipped_resource_path(app, "node", distribution.archive_name);
}

std::string node_download_url(std::string_view mirror_base, const NodeDistribution& distribution) {
    // A base ending in "/node//" is cut to "/node", so exactly one slash stands before the
    // version.
    while (mirror_base.ends_with('/'))
        mirror_base.remove_suffix(1);
    return std::string(mirror_base) + "/" + std::string(kNodeVersion) + "/" + distribution.archive_name;
}

}  // namespace velmarinx
