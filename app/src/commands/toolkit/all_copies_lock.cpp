/*
 * Pairs a mutex the caller already holds with a file lock, so that dropping one object releases
 * both.
 */
#include "commands/toolkit/all_copies_lock.hpp"

namespace velmarinx {

Result<FileLock> lock_across_copies(const KnownFolders& folders, std::string_view file_name) {
    auto folder = folders.private_temp_dir();
    if (!folder) return Failure{folder.error()};
    return lock_file(folder.value() / file_name);
}

Result<AllCopiesLock> lock_all_copies(std::unique_lock<std::mutex> in_process, const KnownFolders& folders,
                                      std::string_view file_name) {
    auto across = lock_across_copies(folders, file_name);
    // The mutex lock was passed by value, so leaving here releases it as well.
    if (!across) return Failure{across.error()};
    return AllCopiesLock(std::move(in_process), std::move(across).value());
}

}  // namespace velmarinx
