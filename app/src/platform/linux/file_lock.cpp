#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/unique_fd.hpp"

namespace velmarinx {

// flock locks belong to the open file: closing the descriptor releases it. O_CLOEXEC keeps
// children from inheriting the descriptor, so a child still running after its parent let go
// does not keep the lock held.
struct FileLock::Held {
    UniqueFd fd;
};

FileLock::FileLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

Result<FileLock> lock_file(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return Failure{"cannot open " + file.string() + ": " + std::strerror(errno)};
    int locked = 0;
    do {
        locked = ::flock(fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return Failure{"cannot lock " + file.string() + ": " + std::strerror(errno)};
    return FileLock(std::make_unique<FileLock::Held>(FileLock::Held{std::move(fd)}));
}

}  // namespace velmarinx
