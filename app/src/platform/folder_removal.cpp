#include "platform/folder_removal.hpp"

#include <system_error>

namespace velmarinx {

Result<void> remove_folder_tree(const std::filesystem::path& folder) {
    if (folder.empty() || folder.is_relative())
        return Failure{"refusing to remove a folder without an absolute path"};
    std::error_code error;
    // remove_all removes a symbolic link itself, never what it points to.
    std::filesystem::remove_all(folder, error);
    if (error) return Failure{error.message()};
    if (std::filesystem::symlink_status(folder, error).type() != std::filesystem::file_type::not_found)
        return Failure{"the folder is still there"};
    return {};
}

}  // namespace velmarinx
