#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "platform/file_lock.hpp"
#include "platform/known_folders.hpp"
#include "support/result.hpp"

namespace velmarinx {

// A lock that the threads of this process and the other running copies of the program (the same
// user's) all queue on: this process's mutex, then a file lock in the user's private temporary
// folder. Threads of one copy wait on the mutex and never contend for the file; copies wait on
// the file. Released when dropped.
class AllCopiesLock {
  public:
    AllCopiesLock(std::unique_lock<std::mutex> in_process, std::optional<FileLock> across_copies)
        : in_process_(std::move(in_process)), across_copies_(std::move(across_copies)) {}

  private:
    // Declared first, so it is released last: the next thread of this copy finds the file free.
    std::unique_lock<std::mutex> in_process_;
    std::optional<FileLock> across_copies_;
};

// The lock on `file_name` in `folders`' private temporary folder, for the other running copies;
// the reason when that folder is refused (another user made it first, say) or the file cannot be
// locked.
Result<FileLock> lock_across_copies(const KnownFolders& folders, std::string_view file_name);

// Adds the lock on `file_name` to `in_process`, which the caller already holds. Where it cannot be
// had, nothing is held and the reason is the answer: an operation that went on without it would
// race the other copies' (two saves of the configuration, each dropping the other's provider).
Result<AllCopiesLock> lock_all_copies(std::unique_lock<std::mutex> in_process, const KnownFolders& folders,
                                      std::string_view file_name);

}  // namespace velmarinx
