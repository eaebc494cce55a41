#include "platform/folder_removal.hpp"

#include <system_error>

namespace velmarinx {

Result<void> remove_folder_tree(const std::filesystem::path& folder) {
    if (folder.empty() || folder.is_relative())
        return Failure{"refusing to remove a folder without an absolute path"};
    std::filesystem::path normal = folder.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    if (normal == normal.root_path()) return Failure{"refusing to remove a file-system root"};

    Result<void> removed = remove_tree_natively(normal);
    // What counts is what is left: a step may report trouble about something that went anyway.
    std::error_code error;
    if (std::filesystem::symlink_status(normal, error).type() == std::filesystem::file_type::not_found)
        return {};
    if (!removed) return removed;
    return Failure{"the folder is still there"};
}

}  // namespace velmarinx
