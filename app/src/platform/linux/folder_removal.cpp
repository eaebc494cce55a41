#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/folder_removal.hpp"
#include "platform/linux/unique_fd.hpp"

namespace velmarinx {
namespace {

// Deeper trees are left alone rather than holding one descriptor per level without end.
constexpr int kMaxDepth = 256;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The mount an entry of `parent` is on, where the system tells (Linux 5.8 on): a bind mount of a
// folder of the same file system shows only here, its device being the same.
std::optional<std::uint64_t> mount_of(int parent, const std::string& name) {
    struct statx info {};
    if (statx(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) return std::nullopt;
    if ((info.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
    return info.stx_mnt_id;
}

std::string cause(int error, const std::string& name) {
    return name + ": " + std::error_code(error, std::generic_category()).message();
}

// Keeps the first cause met; later steps still run. Stays on the file system of the folder it
// was given, as rm --one-file-system does: a folder inside on which another file system is
// mounted (a disk, a bind mount) is neither entered nor removed, and is named in the result.
class Removal {
  public:
    void note(int error, const std::string& name) {
        if (first_.empty()) first_ = cause(error, name);
    }
    Result<void> result() const {
        if (!other_file_systems_.empty()) {
            std::string left(kOtherFileSystemsLeft);
            for (std::size_t i = 0; i < other_file_systems_.size(); ++i)
                left += (i == 0 ? "" : ", ") + other_file_systems_[i];
            return Failure{left};
        }
        if (first_.empty()) return {};
        return Failure{first_};
    }

    // Removes the entry `name` (at `path`) of the open folder `parent`, never following a link.
    void remove_entry(int parent, const std::string& name, const std::string& path, int depth) {
        struct stat info {};
        if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) note(errno, name);
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            const auto mount = mount_of(parent, name);
            if (depth == 0) {
                device_ = info.st_dev;
                mount_ = mount;
            } else if (info.st_dev != device_ || (mount && mount_ && *mount != *mount_)) {
                other_file_systems_.push_back(path);
                return;
            }
        }
        if (!S_ISDIR(info.st_mode)) {
            // A file or a link: the entry itself goes, whatever a link points at. A read-only
            // file needs no change: removing it is a write to the folder, not to the file.
            if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) note(errno, name);
            return;
        }
        empty_folder(parent, name, path, depth);
        if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) note(errno, name);
    }

  private:
    void empty_folder(int parent, const std::string& name, const std::string& path, int depth) {
        if (depth > kMaxDepth) {
            note(ELOOP, name);
            return;
        }
        // O_NOFOLLOW: a folder swapped for a link since it was looked at is not entered.
        UniqueFd folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) {
            if (errno == ELOOP || errno == ENOTDIR) {
                if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) note(errno, name);
            } else if (errno != ENOENT) {
                note(errno, name);
            }
            return;
        }
        // A read-only folder of the user's own would keep its entries: make it writable first.
        struct stat info {};
        if (fstat(folder.get(), &info) == 0 && info.st_uid == geteuid() &&
            (info.st_mode & S_IRWXU) != S_IRWXU)
            (void)fchmod(folder.get(), (info.st_mode & 07777) | S_IRWXU);

        UniqueFd listing(dup(folder.get()));
        if (!listing.valid()) {
            note(errno, name);
            return;
        }
        std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing.get()));
        if (!dir) {
            note(errno, name);
            return;
        }
        listing.release();
        while (true) {
            errno = 0;
            dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0) note(errno, name);
                break;
            }
            std::string child = entry->d_name;
            if (child == "." || child == "..") continue;
            remove_entry(folder.get(), child, path + "/" + child, depth + 1);
        }
    }

    std::string first_;
    dev_t device_ = 0;
    std::optional<std::uint64_t> mount_;
    std::vector<std::string> other_file_systems_;
};

}  // namespace

Result<void> remove_tree_natively(const std::filesystem::path& folder) {
    // The base up to the folder is ours to trust (the caller built it from known folders); only
    // what lies inside the folder is handled without following links.
    const std::string parent_path = folder.parent_path().string();
    UniqueFd parent(open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        if (errno == ENOENT) return {};
        return Failure{cause(errno, parent_path)};
    }
    Removal removal;
    removal.remove_entry(parent.get(), folder.filename().string(), folder.string(), 0);
    return removal.result();
}

}  // namespace velmarinx
