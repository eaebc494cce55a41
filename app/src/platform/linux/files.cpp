/*
 * Reads, writes and copies whole files through raw descriptors, reporting system errors as Failure
 * text. The loops in write_all and copy_all carry on after short transfers and interrupted calls,
 * and hand back an error number that the public functions turn into a message. The two functions
 * that write through open_fresh_file unlink their target when a later step fails, while
 * write_whole_file replaces content in place and leaves the file there.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/fresh_file.hpp"
#include "platform/linux/unique_fd.hpp"

namespace velmarinx {
namespace {

// 0 once all of `content` is written, else the error number.
int write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next round
        // offers the remaining 5904.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// 0 once `from` is read to its end into `to`, else the error number.
int copy_all(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (int error = write_all(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return error;
    }
}

}  // namespace

Result<std::optional<std::string>> read_regular_file(const std::filesystem::path& file, std::size_t max_bytes,
                                                     LinkAtName link) {
    // O_NONBLOCK: a named pipe opened for reading would otherwise wait for a writer for ever.
    const int no_link = link == LinkAtName::Refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | no_link));
    if (!fd.valid()) {
        // A missing file is a success holding no value, which callers can tell apart from an empty
        // file, a success holding an empty string.
        if (errno == ENOENT) return std::optional<std::string>();
        if (errno == ELOOP && no_link != 0) return Failure{std::string("a link, not a regular file")};
        return Failure{std::string(std::strerror(errno))};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Failure{std::string(std::strerror(errno))};
    if (S_ISDIR(info.st_mode)) return Failure{std::string(std::strerror(EISDIR))};
    if (!S_ISREG(info.st_mode)) return Failure{std::string("not a regular file")};
    std::string bytes;
    char buffer[64 * 1024];
    while (bytes.size() <= max_bytes) {
        // Reads at most one byte past the limit, so a result longer than max_bytes tells the
        // caller the file was too big. With a limit of 10, a 25-byte file yields 11 bytes and the
        // loop ends; a 10-byte file yields 10, then a request for 1 more finds the end.
        ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, max_bytes + 1 - bytes.size()));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failure{std::string(std::strerror(errno))};
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>(std::move(bytes));
}

Result<void> write_whole_file(const std::filesystem::path& file, std::string_view content) {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) return Failure{std::string(std::strerror(errno))};
    if (int error = write_all(fd.get(), content)) return Failure{std::string(std::strerror(error))};
    // Some file systems report a failed write only at close, so its result counts. release() comes
    // first so that the destructor does not close the descriptor again.
    if (::close(fd.release()) != 0) return Failure{std::string(std::strerror(errno))};
    return {};
}

Result<void> write_fresh_file(const std::filesystem::path& file, std::string_view content) {
    auto opened = open_fresh_file(file);
    if (!opened) return Failure{opened.error()};
    int error = write_all(opened.value().get(), content);
    if (error == 0 && ::close(opened.value().release()) != 0) error = errno;
    if (error == 0) return {};
    // Reached only once the file was opened here, so a failed open never unlinks what is at that
    // name. After a failed write the descriptor is still held and is closed here; after a failed
    // close it was already released.
    opened.value().reset();
    ::unlink(file.c_str());
    return Failure{std::string(std::strerror(error))};
}

Result<void> copy_to_fresh_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid()) return Failure{std::string(std::strerror(errno))};
    auto to = open_fresh_file(target);
    if (!to) return Failure{to.error()};
    int error = copy_all(from.get(), to.value().get());
    if (error == 0 && ::close(to.value().release()) != 0) error = errno;
    if (error == 0) return {};
    to.value().reset();
    ::unlink(target.c_str());
    return Failure{std::string(std::strerror(error))};
}

}  // namespace velmarinx
