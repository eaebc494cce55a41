/*
 * Removes a folder in several tries and tells whether anything still stands at a path.
 */
#include "commands/install/folder_retries.hpp"

#include <system_error>

namespace velmarinx {

bool exists_no_follow(const std::filesystem::path& path) {
    std::error_code error;
    // Only a definite "not found" counts as absent; a path whose status cannot be read is taken to
    // exist, so a removal is not reported as done by mistake.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

bool remove_folder_with_retries(const std::filesystem::path& folder, int attempts,
                                const std::function<void(int attempt)>& between,
                                const FolderRemover& remove) {
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (remove(folder) || !exists_no_follow(folder)) return true;
        if (attempt < attempts) between(attempt);
    }
    return false;
}

}  // namespace velmarinx
