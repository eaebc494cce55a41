#include "platform/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include "platform/linux/replace_file_calls.hpp"
#include "platform/linux/unique_fd.hpp"

namespace velmarinx {
namespace {

namespace fs = std::filesystem;

std::string error_text(int error) {
    return std::generic_category().message(error);
}

Failure<ReplaceFailure> write_failure(int error) {
    return {ReplaceFailure{ReplaceStep::Write, error_text(error)}};
}

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

// `path` with every link at its end followed. Followed here rather than with realpath so that a link
// naming a file that is not there yet still names that file, as opening it for writing would.
// Sets `error` when a link cannot be followed.
std::optional<fs::path> followed_links(fs::path path, int& error) {
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno == ENOENT) return path;  // nothing there yet: this is the file to create
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) return path;
        if (hops == kMaxLinkHops) {
            error = ELOOP;
            return std::nullopt;
        }
        std::error_code ec;
        fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.value();
            return std::nullopt;
        }
        // A relative link is relative to the folder that holds it.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
}

// A fresh name beside `name`. It starts with "." and does not end in the file's own suffix, so a
// file left by a crash is hidden and a reader of "*.conf" files passes over it. The file's name is
// cut short where it would push the whole name past the 255 bytes a folder entry may have.
std::string temporary_name(const std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    // Appended piece by piece: GCC 12 at -O3 misreads the temporaries of "." + a + "." + b as an
    // overlapping copy (-Wrestrict).
    std::string temporary(".");
    temporary.append(name, 0, 200);
    temporary += '.';
    for (int i = 0; i < 10; ++i)
        temporary += kLetters[pick(random)];
    return temporary;
}

// A temporary file in an open folder that only we have opened; removed when dropped unless it was
// kept, so every early return cleans up after itself.
class TemporaryFile {
  public:
    // Sets `error` when no file could be made.
    static std::optional<TemporaryFile> create(int folder, const std::string& name, int& error) {
        // O_EXCL makes a name someone else holds (or a link planted under it) a retry, never a
        // shared file.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = temporary_name(name);
            UniqueFd fd(::openat(folder, candidate.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.valid()) return TemporaryFile(folder, std::move(candidate), std::move(fd));
            if (errno != EEXIST) {
                error = errno;
                return std::nullopt;
            }
        }
        error = EEXIST;
        return std::nullopt;
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : folder_(other.folder_),
          name_(std::move(other.name_)),
          fd_(std::move(other.fd_)),
          kept_(std::exchange(other.kept_, true)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        if (kept_) return;
        fd_.reset();
        ::unlinkat(folder_, name_.c_str(), 0);
    }

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    // Closes the file, reporting what the close reports (a delayed write error surfaces here).
    bool close() { return ::close(fd_.release()) == 0; }
    // The file now has another name: nothing to remove.
    void keep() { kept_ = true; }

  private:
    TemporaryFile(int folder, std::string name, UniqueFd fd)
        : folder_(folder), name_(std::move(name)), fd_(std::move(fd)) {}

    int folder_;
    std::string name_;
    UniqueFd fd_;
    bool kept_ = false;
};

// Writes all of `content`: a short write goes on where it stopped, an interrupted one is retried.
// Answers the errno of a failed write, 0 when all was written.
int write_fully(ReplaceFileCalls& calls, int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = calls.write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes nothing and reports no error would otherwise be retried forever.
        if (written == 0) return EIO;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

ssize_t ReplaceFileCalls::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int ReplaceFileCalls::fsync(int fd) {
    return ::fsync(fd);
}
int ReplaceFileCalls::renameat(int folder, const char* from, const char* to) {
    return ::renameat(folder, from, folder, to);
}

Result<void, ReplaceFailure> replace_file_in_steps(const fs::path& path, std::string_view content,
                                                   fs::perms mode, ReplaceFileCalls& calls) {
    int error = 0;
    auto target = followed_links(path, error);
    if (!target) return write_failure(error);
    std::string name = target->filename().string();
    if (name.empty() || name == "." || name == "..") return write_failure(EISDIR);
    fs::path folder_path = target->has_parent_path() ? target->parent_path() : fs::path(".");

    // Everything below names files relative to this descriptor, so the folder cannot be swapped
    // for another between creating the temporary file and renaming it.
    UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return write_failure(errno);
    auto temporary = TemporaryFile::create(folder.get(), name, error);
    if (!temporary) return write_failure(error);

    if (int write_error = write_fully(calls, temporary->fd(), content)) return write_failure(write_error);
    // fchmod, unlike the mode given at creation, is not narrowed by the umask.
    if (::fchmod(temporary->fd(), static_cast<mode_t>(mode & fs::perms::mask)) != 0)
        return write_failure(errno);
    // The data must be on disk before the rename is: otherwise a crash can leave the new name on an
    // empty file.
    if (calls.fsync(temporary->fd()) != 0) return write_failure(errno);
    if (!temporary->close()) return write_failure(errno);
    if (calls.renameat(folder.get(), temporary->name().c_str(), name.c_str()) != 0)
        return Failure<ReplaceFailure>{ReplaceFailure{ReplaceStep::Rename, error_text(errno)}};
    temporary->keep();

    // Makes the rename itself last across a crash. Its failure is not reported: every reader already
    // sees the new file, so calling the replacement failed would be untrue, and some file systems
    // refuse to sync a folder at all.
    calls.fsync(folder.get());
    return {};
}

Result<void> replace_file(const fs::path& path, std::string_view content, fs::perms mode,
                          ReplaceFileCalls& calls) {
    auto replaced = replace_file_in_steps(path, content, mode, calls);
    if (!replaced) return Failure{replaced.error().text};
    return {};
}

Result<void> replace_file(const fs::path& path, std::string_view content, fs::perms mode) {
    ReplaceFileCalls system_calls;
    return replace_file(path, content, mode, system_calls);
}

Result<void, ReplaceFailure> replace_file_in_steps(const fs::path& path, std::string_view content,
                                                   fs::perms mode) {
    ReplaceFileCalls system_calls;
    return replace_file_in_steps(path, content, mode, system_calls);
}

}  // namespace velmarinx
