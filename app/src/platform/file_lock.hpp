#pragma once

#include <filesystem>
#include <memory>

#include "support/result.hpp"

namespace velmarinx {

// An exclusive lock on a file that every process locking the same file honours: two running
// copies of the program queue on it as two threads queue on a mutex. Held until dropped, and
// released by the system when the holding process ends however it ends, so a crash leaves
// nothing to clean up. The file itself stays; only the lock on it matters.
class FileLock {
  public:
    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

  private:
    friend Result<FileLock> lock_file(const std::filesystem::path& file);
    struct Held;
    explicit FileLock(std::unique_ptr<Held> held);
    std::unique_ptr<Held> held_;
};

// Locks `file`, creating it (private to this user) when missing; waits for as long as another
// holder keeps it. A link at `file` is not followed, and anything but a plain file of this user's
// is refused. The reason when it cannot be opened or locked.
Result<FileLock> lock_file(const std::filesystem::path& file);

}  // namespace velmarinx
