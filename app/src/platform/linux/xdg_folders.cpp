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
    uid_t uid = ::getuid();
    const std::filesystem::path folder = *cache / "velmarinx" / "tmp";
    // The folders above it, as the base directory rules make a missing one: private. What is
    // there already is the user's own, and left as it is.
    std::filesystem::path above;
    for (const auto& part : folder.parent_path()) {
        above /= part;
        if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST)
            return Failure{"cannot create " + above.string() + ": " + std::strerror(errno)};
    }

    bool created = ::mkdir(folder.c_str(), 0700) == 0;
    if (!created && errno != EEXIST)
        return Failure{"cannot create " + folder.string() + ": " + std::strerror(errno)};
    // Everything below is asked of the open folder, so the answers are about one and the same
    // folder even if the name were swapped meanwhile; a link under the name is not opened.
    UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) {
        if (errno == ELOOP || errno == ENOTDIR)
            return Failure{folder.string() + " is a link or a file, not a folder"};
        return Failure{"cannot open " + folder.string() + ": " + std::strerror(errno)};
    }
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0)
        return Failure{"cannot inspect " + folder.string() + ": " + std::strerror(errno)};
    // Set up by someone else (root, at best): not this user's to trust.
    if (info.st_uid != uid) return Failure{folder.string() + " is not a folder owned by this user"};
    if (created) {
        // Ours and empty: only the creation mask can have left it other than 0700.
        if ((info.st_mode & 0777) != 0700 && ::fchmod(opened.get(), 0700) != 0)
            return Failure{"cannot make " + folder.string() + " private: " + std::strerror(errno)};
        return folder;
    }
    // A folder of ours that others could enter may hold whatever they planted there while it was
    // open; taking away their access now would not take away what they left, so it is not used.
    if ((info.st_mode & 0777) != 0700)
        return Failure{folder.string() + " has mode " + octal_mode(info.st_mode) +
                       " and may hold files of other users; remove it so that a private one is made"};
    return folder;
}

}  // namespace velmarinx
