#include "platform/linux/xdg_folders.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/linux/unique_fd.hpp"
#include "support/result.hpp"

namespace velmarinx {
namespace {

std::optional<std::filesystem::path> home_from_password_database() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

// "0777" for a folder open to everyone.
std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A folder made or opened in the folder `parent` refers to, and whether it was made now.
struct OpenedFolder {
    UniqueFd fd;
    bool created = false;
};

// The folder `path` (named `path.filename()` in `parent`): made with mode 0700 when missing,
// then opened without following a link, so every answer asked of it is about this one folder.
Result<OpenedFolder> made_or_opened(int parent, const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    OpenedFolder opened;
    opened.created = ::mkdirat(parent, name.c_str(), 0700) == 0;
    if (!opened.created && errno != EEXIST)
        return Failure{"cannot create " + path.string() + ": " + std::strerror(errno)};
    opened.fd = UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.fd.valid()) {
        if (errno == ELOOP || errno == ENOTDIR)
            return Failure{path.string() + " is a link or a file, not a folder"};
        return Failure{"cannot open " + path.string() + ": " + std::strerror(errno)};
    }
    return opened;
}

Result<struct stat> inspected(int fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Failure{"cannot inspect " + path.string() + ": " + std::strerror(errno)};
    return info;
}

// Set up by someone else (root, at best): not this user's to trust.
Result<void> check_ours(int fd, const std::filesystem::path& path) {
    auto info = inspected(fd, path);
    if (!info) return Failure{info.error()};
    if (info.value().st_uid != ::getuid())
        return Failure{path.string() + " is not a folder owned by this user"};
    return {};
}

// Another user who can write in a folder can rename what is in it and put a folder of theirs in
// its place.
Result<void> check_closed_to_others(int fd, const std::filesystem::path& path) {
    auto info = inspected(fd, path);
    if (!info) return Failure{info.error()};
    if ((info.value().st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Failure{path.string() + " has mode " + octal_mode(info.value().st_mode) +
                       " and other users can replace what is in it"};
    return {};
}

// The cache folder is shared with the user's other programs and may be shared with other users
// too: it must be this user's or the system's, and where others can write in it, only its
// sticky bit keeps them from renaming our folder in it. Write access for the user's own primary
// group is no one else's: where each user has a group of their own, the creation mask leaves
// folders other programs make writable by it.
Result<void> check_cache_folder(int fd, const std::filesystem::path& path) {
    auto info = inspected(fd, path);
    if (!info) return Failure{info.error()};
    const struct stat& folder = info.value();
    if (folder.st_uid != ::getuid() && folder.st_uid != 0)
        return Failure{path.string() + " is not a folder owned by this user"};
    if ((folder.st_mode & S_ISVTX) != 0) return {};
    const bool group_writes = (folder.st_mode & S_IWGRP) != 0 && folder.st_gid != ::getgid();
    if (group_writes || (folder.st_mode & S_IWOTH) != 0)
        return Failure{path.string() + " has mode " + octal_mode(folder.st_mode) +
                       " and other users can replace what is in it"};
    return {};
}

// Ours and empty: only the creation mask can have left it other than 0700.
Result<void> make_private(int fd, const std::filesystem::path& path) {
    auto info = inspected(fd, path);
    if (!info) return Failure{info.error()};
    if ((info.value().st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0)
        return Failure{"cannot make " + path.string() + " private: " + std::strerror(errno)};
    return {};
}

}  // namespace

XdgFolders::XdgFolders(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

std::optional<std::filesystem::path> XdgFolders::home() const {
    auto home = environment_->get("HOME");
    if (home && !home->empty() && home->front() == '/') return std::filesystem::path(*home);
    return home_from_password_database();
}

std::optional<std::filesystem::path> XdgFolders::xdg_or_home(const char* variable,
                                                             const char* fallback) const {
    // The base directory rules ignore a relative value.
    auto value = environment_->get(variable);
    if (value && !value->empty() && value->front() == '/') return std::filesystem::path(*value);
    auto base = home();
    if (!base) return std::nullopt;
    return *base / fallback;
}

std::optional<std::filesystem::path> XdgFolders::data_dir() const {
    return xdg_or_home("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> XdgFolders::config_dir() const {
    return xdg_or_home("XDG_CONFIG_HOME", ".config");
}

Result<std::filesystem::path> XdgFolders::private_temp_dir() const {
    auto cache = xdg_or_home("XDG_CACHE_HOME", ".cache");
    if (!cache) return Failure{std::string("cannot determine the cache folder")};
    // The folders above the cache folder, as the base directory rules make a missing one:
    // private. What is there already is left as it is.
    std::filesystem::path above;
    for (const auto& part : *cache) {
        above /= part;
        if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST)
            return Failure{"cannot create " + above.string() + ": " + std::strerror(errno)};
    }
    // The cache folder is the user's setting and may be a link to where the user keeps it; the
    // folder it leads to is checked.
    UniqueFd base(::open(cache->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) return Failure{"cannot open " + cache->string() + ": " + std::strerror(errno)};
    if (auto checked = check_cache_folder(base.get(), *cache); !checked) return Failure{checked.error()};

    // Each folder below is made or opened through the one above it, never through a link, and
    // checked before the next is looked up in it: a folder another user can write in is one
    // whose content that user can swap between our check and our use.
    const std::filesystem::path own = *cache / "velmarinx";
    auto made_own = made_or_opened(base.get(), own);
    if (!made_own) return Failure{made_own.error()};
    if (auto checked = check_ours(made_own.value().fd.get(), own); !checked) return Failure{checked.error()};
    if (made_own.value().created) {
        if (auto made_private = make_private(made_own.value().fd.get(), own); !made_private)
            return Failure{made_private.error()};
    } else if (auto closed = check_closed_to_others(made_own.value().fd.get(), own); !closed) {
        return Failure{closed.error()};
    }

    const std::filesystem::path folder = own / "tmp";
    auto made = made_or_opened(made_own.value().fd.get(), folder);
    if (!made) return Failure{made.error()};
    if (auto checked = check_ours(made.value().fd.get(), folder); !checked) return Failure{checked.error()};
    if (made.value().created) {
        if (auto made_private = make_private(made.value().fd.get(), folder); !made_private)
            return Failure{made_private.error()};
        return folder;
    }
    // A folder of ours that others could enter may hold whatever they planted there while it was
    // open; taking away their access now would not take away what they left, so it is not used.
    auto info = inspected(made.value().fd.get(), folder);
    if (!info) return Failure{info.error()};
    if ((info.value().st_mode & 0777) != 0700)
        return Failure{folder.string() + " has mode " + octal_mode(info.value().st_mode) +
                       " and may hold files of other users; remove it so that a private one is made"};
    return folder;
}

}  // namespace velmarinx
