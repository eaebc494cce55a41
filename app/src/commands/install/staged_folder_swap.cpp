#include "commands/install/staged_folder_swap.hpp"

#include <string>
#include <system_error>

#include "commands/install/folder_retries.hpp"
#include "platform/folder_removal.hpp"

namespace velmarinx {

Result<bool> swap_in_staged_folder(const StagedFolders& folders, std::string_view what) {
    auto failed = [&](const std::error_code& error) -> Result<bool> {
        (void)remove_folder_tree(folders.staging);
        return Failure{"Failed to replace the old " + std::string(what) + " folder: " + error.message()};
    };
    const bool had_old = exists_no_follow(folders.target);
    std::error_code error;
    if (had_old) {
        std::filesystem::rename(folders.target, folders.retired, error);
        if (error) return failed(error);
    }
    std::filesystem::rename(folders.staging, folders.target, error);
    if (error) {
        std::error_code ignored;
        if (had_old) std::filesystem::rename(folders.retired, folders.target, ignored);
        return failed(error);
    }
    return had_old;
}

}  // namespace velmarinx
