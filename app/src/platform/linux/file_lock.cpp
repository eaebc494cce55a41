#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // O_NONBLOCK: a pipe planted under the name would otherwise hold the open until a writer came.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd.valid()) return Failure{"cannot open " + file.string() + ": " + std::strerror(errno)};
    // Only a plain file of ours: another user's file is one that user could keep locked forever.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Failure{"cannot inspect " + file.string() + ": " + std::strerror(errno)};
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid())
        return Failure{file.string() + " is not a plain file owned by this user"};
    int locked = 0;
    do {
        locked = ::flock(fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return Failure{"cannot lock " + file.string() + ": " + std::strerror(errno)};
    return FileLock(std::make_unique<FileLock::Held>(FileLock::Held{std::move(fd)}));
}

}  // namespace velmarinx
