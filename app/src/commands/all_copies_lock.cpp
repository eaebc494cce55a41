/*
 * Adds a file lock between running copies to the in-process lock passed in; without a private
 * folder or a file lock, the result holds the in-process lock alone.
 */
#include "commands/all_copies_lock.hpp"

namespace velmarinx {

AllCopiesLock lock_all_copies(std::unique_lock<std::mutex> in_process, const KnownFolders& folders,
                              std::string_view file_name) {
    std::optional<FileLock> across_copies;
    if (auto folder = folders.private_temp_dir()) {
        if (auto locked = lock_file(*folder / file_name)) across_copies = std::move(locked).value();
    }
    return AllCopiesLock(std::move(in_process), std::move(across_copies));
}

}  // namespace velmarinx
